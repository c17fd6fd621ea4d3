#pragma once
// 16-byte identifiers for media attributes, major types and formats.

#include <cstdint>
#include <cstring>
#include <string>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Format and major-type GUIDs: a four-character code or format number in the
// first 32 bits, then 0000-0010-8000-00AA00389B71.
constexpr GUID FormatGuid(uint32_t code)
{
    return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// True when the GUID follows the format rule above.
constexpr bool IsFormatGuid(const GUID& guid)
{
    return FormatGuid(guid.Data1) == guid;
}

// The project's own stable values for attribute keys and other identifiers.
constexpr GUID PivoraGuid(uint32_t n)
{
    return GUID{n, 0x7069, 0x766f, {0x72, 0x61, 0x4d, 0x46, 0x00, 0x00, 0x00, 0x01}};
}

// Registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case, 38 characters.
std::string GuidToString(const GUID& guid);
