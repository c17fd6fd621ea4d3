/*
 * Renders a media type's attributes as log lines, naming each key through the GUID name table or
 * its string form. WriteMediaTypeToLog walks the attributes by index and offers each one to
 * LogSpecialAttribute, which handles packed pairs and display areas. Any other value falls back to
 * LogGeneralValue, which formats it by its variant type.
 */
#include "platform/media/MediaTypeDump.h"

#include "platform/media/Attributes.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/VideoArea.h"

#include <cstring>

const char* LookUpGuidName(const GUID& guid)
{
    // A linear scan of the table, where the first matching entry wins.
    for (size_t i = 0; i < kMediaGuidNameCount; ++i) {
        if (kMediaGuidNames[i].guid == guid) {
            return kMediaGuidNames[i].name;
        }
    }
    return nullptr;
}

HRESULT DescribeGuid(const GUID& guid, std::string* name)
{
    GUARD_CONDITION(name != nullptr, E_POINTER);
    const char* known = LookUpGuidName(guid);
    *name = known != nullptr ? std::string(known) : GuidToString(guid);
    return S_OK;
}

namespace {

bool IsPackedPair(const GUID& key)
{
    return key == MF_MT_FRAME_RATE || key == MF_MT_FRAME_RATE_RANGE_MAX ||
           key == MF_MT_FRAME_RATE_RANGE_MIN || key == MF_MT_FRAME_SIZE ||
           key == MF_MT_PIXEL_ASPECT_RATIO;
}

bool IsDisplayArea(const GUID& key)
{
    return key == MF_MT_GEOMETRIC_APERTURE || key == MF_MT_MINIMUM_DISPLAY_APERTURE ||
           key == MF_MT_PAN_SCAN_APERTURE;
}

// The general value formats, by the value's variant type.
HRESULT LogGeneralValue(const AttributeValue& value)
{
    switch (VariantType(value)) {
    case VT_UI4:
        LogMessage("%d", static_cast<int32_t>(std::get<uint32_t>(value)));
        return S_OK;
    case VT_UI8:
        LogMessage("%lld", static_cast<long long>(std::get<uint64_t>(value)));
        return S_OK;
    case VT_R8:
        LogMessage("%f", std::get<double>(value));
        return S_OK;
    case VT_CLSID: {
        std::string name;
        const HRESULT hr = DescribeGuid(std::get<GUID>(value), &name);
        if (SUCCEEDED(hr)) {
            LogMessage("%s", name.c_str());
        }
        return hr;
    }
    case VT_LPWSTR:
        LogMessage("%s", std::get<std::string>(value).c_str());
        return S_OK;
    case VT_VECTOR_UI1:
        LogMessage("<<byte array>>");
        return S_OK;
    case VT_UNKNOWN:
        LogMessage("IUnknown");
        return S_OK;
    // An unknown variant type is still logged and counts as written, so it never ends the dump.
    default:
        LogMessage("Unexpected attribute type (vt = %d)", static_cast<int>(VariantType(value)));
        return S_OK;
    }
}

} // namespace

HRESULT LogDisplayArea(const AttributeValue& value)
{
    const auto* blob = std::get_if<std::vector<uint8_t>>(&value);
    if (blob == nullptr) {
        return MF_E_INVALIDTYPE;
    }
    // A blob shorter than one MFVideoArea is refused, while a longer blob is read from its first
    // bytes. memcpy reads it without relying on the blob's alignment.
    if (blob->size() < sizeof(MFVideoArea)) {
        return MF_E_BUFFERTOOSMALL;
    }
    MFVideoArea area {};
    std::memcpy(&area, blob->data(), sizeof(area));
    LogMessage("(%f,%f) (%d,%d)", static_cast<double>(OffsetToFloat(area.OffsetX)),
               static_cast<double>(OffsetToFloat(area.OffsetY)), area.Area.cx, area.Area.cy);
    return S_OK;
}

HRESULT LogSpecialAttribute(const GUID& key, const AttributeValue& value)
{
    if (IsPackedPair(key)) {
        const auto* packed = std::get_if<uint64_t>(&value);
        if (packed == nullptr) {
            return MF_E_INVALIDTYPE;
        }
        // The high 32 bits come first: a frame size of 1920 by 1080 is stored as (1920 << 32) |
        // 1080 and logs as "1920 x 1080".
        LogMessage("%d x %d", static_cast<int32_t>(*packed >> 32),
                   static_cast<int32_t>(*packed & 0xFFFFFFFFu));
        return S_OK;
    }
    if (IsDisplayArea(key)) {
        return LogDisplayArea(value);
    }
    // Not a special key, so the caller must format the value itself.
    return S_FALSE;
}

HRESULT WriteMediaTypeToLog(const Attributes* type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    uint32_t count = 0;
    HRESULT hr = type->GetCount(&count);
    if (FAILED(hr)) {
        return hr;
    }
    // An attribute-free type logs one notice line and succeeds.
    if (count == 0) {
        LogMessage("Empty media type.\n");
        return S_OK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GUID key {};
        AttributeValue value;
        std::string name;
        hr = type->GetItemByIndex(i, &key, &value);
        if (SUCCEEDED(hr)) {
            hr = DescribeGuid(key, &name);
        }
        if (SUCCEEDED(hr)) {
            LogMessage("\t%s\t", name.c_str());
            hr = LogSpecialAttribute(key, value);
            // Only S_FALSE selects the general format; a failure from a special format skips it
            // and is returned below.
            if (hr == S_FALSE) {
                hr = LogGeneralValue(value);
                // The attribute's result stays S_FALSE: it was written in the general format.
                if (SUCCEEDED(hr)) {
                    hr = S_FALSE;
                }
            }
        }
        LogMessage("\n");
        if (FAILED(hr)) {
            return hr;
        }
    }
    // With no failure, the result is that of the last attribute: S_OK after a special format,
    // S_FALSE after a general one.
    return hr;
}
