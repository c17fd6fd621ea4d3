#pragma once
// Row and image sizes of uncompressed picture formats.

#include "util/Utils.h"

#include <cstdint>

// Bytes per row of an image `width` pixels wide in the format whose code is
// `format` (a four-character code, or a format number such as 22 for RGB32).
// Planar 4:2:0 formats round the width up to even so that the interleaved
// chroma row of NV12 fits the same stride. MF_E_INVALIDMEDIATYPE for other codes.
HRESULT MFGetStrideForBitmapInfoHeader(uint32_t format, uint32_t width, int32_t* stride);

// Rows of `stride` bytes an NV12 image of `height` lines takes: the luma
// plane, then the interleaved chroma plane of half the lines (rounded up).
constexpr uint32_t Nv12Rows(uint32_t height) { return height + (height + 1) / 2; }
