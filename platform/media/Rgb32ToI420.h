#pragma once
// RGB32 (blue, green, red, ignored byte) to planar 4:2:0 YUV with a chosen
// matrix and range: luma per pixel, chroma from the average of each 2 × 2
// block, in 15-bit fixed point with SSE2. The writer's colour conversion for
// the matrices libyuv cannot convert to (BT.709, SMPTE 240M, BT.2020); on
// BT.601 libyuv is faster (bench/rgb32_to_i420_bench), swscale slower on all.

#include "platform/media/AVUtils.h"

#include <cstdint>

struct Rgb32ToI420Coefficients {
    // Q15 weights of blue, green and red for Y, U and V.
    int16_t y[3];
    int16_t u[3];
    int16_t v[3];
    int32_t yOffset; // 16 for limited range, 0 for full
};

// `colour` comes from the shared colour rule (ChooseYuvColour).
Rgb32ToI420Coefficients MakeRgb32ToI420Coefficients(const YuvColour& colour);

// Converts the top-left width × height pixels (both even) of `source` (rows
// `sourceStride` bytes apart, negative for bottom-up rows) into the three planes.
void ConvertRgb32ToI420(const Rgb32ToI420Coefficients& coefficients, const uint8_t* source,
                        int32_t sourceStride, uint32_t width, uint32_t height, uint8_t* yPlane,
                        int32_t yStride, uint8_t* uPlane, int32_t uStride, uint8_t* vPlane,
                        int32_t vStride);

// The same conversion without SIMD, for checking the fast one.
void ConvertRgb32ToI420Reference(const Rgb32ToI420Coefficients& coefficients,
                                 const uint8_t* source, int32_t sourceStride, uint32_t width,
                                 uint32_t height, uint8_t* yPlane, int32_t yStride, uint8_t* uPlane,
                                 int32_t uStride, uint8_t* vPlane, int32_t vStride);
