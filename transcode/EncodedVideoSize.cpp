#include "transcode/EncodedVideoSize.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kMacroblockSide = 16;

uint64_t Macroblocks(uint32_t width, uint32_t height)
{
    return uint64_t {(width + kMacroblockSide - 1) / kMacroblockSide} *
           ((height + kMacroblockSide - 1) / kMacroblockSide);
}

bool Fits(uint32_t width, uint32_t height)
{
    return width <= kMaxEncodedSide && height <= kMaxEncodedSide &&
           Macroblocks(width, height) <= kMaxEncodedMacroblocks;
}

// The side scaled by `scale`, rounded down to even, never below 2.
uint32_t ScaledEven(uint32_t side, double scale)
{
    const auto scaled = static_cast<uint32_t>(std::floor(side * scale / 2.0)) * 2;
    return std::max<uint32_t>(scaled, 2);
}
} // namespace

HRESULT EncodedVideoSize(uint32_t width, uint32_t height, uint32_t* encodedWidth,
                         uint32_t* encodedHeight)
{
    GUARD_CONDITION(encodedWidth != nullptr && encodedHeight != nullptr, E_POINTER);
    GUARD_CONDITION(width >= 2 && height >= 2, MF_E_INVALIDMEDIATYPE);
    // The rotator already drops the odd edge row or column.
    uint32_t w = width / 2 * 2;
    uint32_t h = height / 2 * 2;
    if (!Fits(w, h)) {
        // One factor for both sides keeps the shape; the macroblock rounding
        // can leave it a hair too large, so step down until it fits.
        const double byArea = std::sqrt(double(kMaxEncodedMacroblocks) * kMacroblockSide * kMacroblockSide /
                                        (double(width) * height));
        double scale = std::min({byArea, double(kMaxEncodedSide) / width, double(kMaxEncodedSide) / height});
        constexpr double kStep = 0.999;
        do {
            w = ScaledEven(width, scale);
            h = ScaledEven(height, scale);
            scale *= kStep;
        } while (!Fits(w, h));
        LogMessage("A %ux%u picture is beyond H.264 level 5.2: encoded at %ux%u\n", width, height, w, h);
    }
    *encodedWidth = w;
    *encodedHeight = h;
    return S_OK;
}
