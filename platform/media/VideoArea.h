#pragma once
// The geometry values media types carry: aperture areas (stored as 16-byte
// blobs) and ratios such as the pixel aspect.

#include <cstdint>

// A fixed-point offset: fraction in 1/65536, then the signed integer part.
struct MFOffset {
    uint16_t fract;
    int16_t value;
};

struct SIZE {
    int32_t cx;
    int32_t cy;
};

// The value of the aperture attributes (a 16-byte blob).
struct MFVideoArea {
    MFOffset OffsetX;
    MFOffset OffsetY;
    SIZE Area;
};
static_assert(sizeof(MFVideoArea) == 16, "MFVideoArea is stored as a 16-byte blob");

struct MFRatio {
    uint32_t Numerator;
    uint32_t Denominator;
};

inline float OffsetToFloat(const MFOffset& offset)
{
    constexpr float kFractionUnit = 65536.0f;
    return static_cast<float>(offset.value) + static_cast<float>(offset.fract) / kFractionUnit;
}
