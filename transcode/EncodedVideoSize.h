#pragma once
// The H.264 frame size of a saved picture.

#include "util/Utils.h"

#include <cstdint>

// The largest frame H.264 level 5.2 allows, in 16×16 macroblocks (4096×2304),
// and the longest side the save writes.
constexpr uint64_t kMaxEncodedMacroblocks = 36864;
constexpr uint32_t kMaxEncodedSide = 8192;

// The frame size for a turned picture of width × height: the full size, each
// side rounded down to even as 4:2:0 needs; only a picture beyond
// kMaxEncodedMacroblocks or kMaxEncodedSide is scaled down, keeping its shape.
HRESULT EncodedVideoSize(uint32_t width, uint32_t height, uint32_t* encodedWidth,
                         uint32_t* encodedHeight);
