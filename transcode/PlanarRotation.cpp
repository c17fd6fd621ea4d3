#include "transcode/PlanarRotation.h"

#include <libyuv/rotate.h>

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Blocks of 16 × 16 bytes are transposed in registers. A strip of 64 output
// columns reads 64 source rows, so each 64-byte source line is used whole over
// four consecutive blocks and every output row of a block is one whole line.
constexpr uint32_t kBlock = 16;
constexpr uint32_t kStripColumns = 128;
// The walk crosses far more rows than the hardware prefetcher follows; both
// sides are fetched ahead by hand.
constexpr uint32_t kSourceAhead = 64;      // bytes along a source row
constexpr uint32_t kDestinationAhead = 32; // output rows

inline void PrefetchRead(const uint8_t* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

inline void PrefetchWrite(uint8_t* p)
{
    __builtin_prefetch(p, 1);
}

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store16(uint8_t* p, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}

// Rows of the 16 × 16 byte block r[0..15] become its columns. Unrolled so
// that the block stays in registers.
__attribute__((always_inline)) inline void Transpose16(__m128i r[16])
{
    __m128i t[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    __m128i u[16]; // u[4g + q]: bytes 4q..4q+3 of rows 4g..4g+3
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
        u[4 * g + 0] = _mm_unpacklo_epi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = _mm_unpackhi_epi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = _mm_unpacklo_epi16(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = _mm_unpackhi_epi16(t[4 * g + 1], t[4 * g + 3]);
    }
    __m128i v[16]; // v[8h + m]: bytes 2m, 2m+1 of rows 8h..8h+7
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            v[8 * h + 2 * q] = _mm_unpacklo_epi32(u[8 * h + q], u[8 * h + 4 + q]);
            v[8 * h + 2 * q + 1] = _mm_unpackhi_epi32(u[8 * h + q], u[8 * h + 4 + q]);
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) {
        r[2 * m] = _mm_unpacklo_epi64(v[m], v[8 + m]);
        r[2 * m + 1] = _mm_unpackhi_epi64(v[m], v[8 + m]);
    }
}

inline const uint8_t* Row(const uint8_t* plane, int32_t stride, int64_t row)
{
    return plane + row * stride;
}

inline uint8_t* Row(uint8_t* plane, int32_t stride, int64_t row)
{
    return plane + row * stride;
}

// Clockwise: output (x, y) is source (column y, row height - 1 - x).
void RotateQuarter(const uint8_t* source, int32_t sourceStride, uint32_t width, uint32_t height,
                   uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastRow = static_cast<int64_t>(height) - 1;
    const uint32_t blockRows = width / kBlock * kBlock;     // output rows in whole blocks
    const uint32_t blockColumns = height / kBlock * kBlock; // output columns in whole blocks
    for (uint32_t stripX = 0; stripX < blockColumns; stripX += kStripColumns) {
        const uint32_t endX = std::min(stripX + kStripColumns, blockColumns);
        for (uint32_t y = 0; y < blockRows; y += kBlock) {
            for (uint32_t x = stripX; x < endX; x += kBlock) {
                if (y % kSourceAhead == 0 && y + kSourceAhead < width) {
                    for (uint32_t k = 0; k < kBlock; ++k) {
                        PrefetchRead(Row(source, sourceStride, lastRow - x - k) + y + kSourceAhead);
                    }
                }
                if (y + kDestinationAhead + kBlock <= width) {
                    for (uint32_t k = 0; k < kBlock; ++k) {
                        PrefetchWrite(Row(destination, destinationStride, y + kDestinationAhead + k) + x);
                    }
                }
                __m128i r[16];
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    r[k] = Load16(Row(source, sourceStride, lastRow - x - k) + y);
                }
                Transpose16(r);
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    Store16(Row(destination, destinationStride, y + k) + x, r[k]);
                }
            }
        }
    }
    // What the blocks leave: the right columns of the block rows, then the
    // bottom rows whole.
    for (uint32_t y = 0; y < width; ++y) {
        uint8_t* out = Row(destination, destinationStride, y);
        for (uint32_t x = y < blockRows ? blockColumns : 0; x < height; ++x) {
            out[x] = Row(source, sourceStride, lastRow - x)[y];
        }
    }
}

// Counter-clockwise: output (x, y) is source (column width - 1 - y, row x).
void RotateThreeQuarters(const uint8_t* source, int32_t sourceStride, uint32_t width,
                         uint32_t height, uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastColumn = static_cast<int64_t>(width) - 1;
    const uint32_t blockRows = width / kBlock * kBlock;
    const uint32_t blockColumns = height / kBlock * kBlock;
    for (uint32_t stripX = 0; stripX < blockColumns; stripX += kStripColumns) {
        const uint32_t endX = std::min(stripX + kStripColumns, blockColumns);
        for (uint32_t y = 0; y < blockRows; y += kBlock) {
            // Source columns lastColumn - y - 15 .. lastColumn - y, in that order.
            const int64_t column = lastColumn - y - (kBlock - 1);
            for (uint32_t x = stripX; x < endX; x += kBlock) {
                __m128i r[16];
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    r[k] = Load16(Row(source, sourceStride, x + k) + column);
                }
                Transpose16(r);
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    Store16(Row(destination, destinationStride, y + kBlock - 1 - k) + x, r[k]);
                }
            }
        }
    }
    for (uint32_t y = 0; y < width; ++y) {
        uint8_t* out = Row(destination, destinationStride, y);
        for (uint32_t x = y < blockRows ? blockColumns : 0; x < height; ++x) {
            out[x] = Row(source, sourceStride, x)[lastColumn - y];
        }
    }
}

// The same turns with 256-bit registers where the processor has them: each
// register holds two 16-byte pieces of a source row, so one transpose turns
// two blocks, 32 output rows deep.
__attribute__((target("avx2"), always_inline)) inline void Transpose16x2(__m256i r[16])
{
    __m256i t[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm256_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    __m256i u[16];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
        u[4 * g + 0] = _mm256_unpacklo_epi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = _mm256_unpackhi_epi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = _mm256_unpacklo_epi16(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = _mm256_unpackhi_epi16(t[4 * g + 1], t[4 * g + 3]);
    }
    __m256i v[16];
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            v[8 * h + 2 * q] = _mm256_unpacklo_epi32(u[8 * h + q], u[8 * h + 4 + q]);
            v[8 * h + 2 * q + 1] = _mm256_unpackhi_epi32(u[8 * h + q], u[8 * h + 4 + q]);
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) {
        r[2 * m] = _mm256_unpacklo_epi64(v[m], v[8 + m]);
        r[2 * m + 1] = _mm256_unpackhi_epi64(v[m], v[8 + m]);
    }
}

constexpr uint32_t kWideBlockRows = 2 * kBlock;

__attribute__((target("avx2"))) void RotateQuarterWide(const uint8_t* source, int32_t sourceStride,
                                                       uint32_t width, uint32_t height,
                                                       uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastRow = static_cast<int64_t>(height) - 1;
    const uint32_t blockRows = width / kWideBlockRows * kWideBlockRows;
    const uint32_t blockColumns = height / kBlock * kBlock;
    for (uint32_t stripX = 0; stripX < blockColumns; stripX += kStripColumns) {
        const uint32_t endX = std::min(stripX + kStripColumns, blockColumns);
        for (uint32_t y = 0; y < blockRows; y += kWideBlockRows) {
            for (uint32_t x = stripX; x < endX; x += kBlock) {
                if (y % kSourceAhead == 0 && y + kSourceAhead < width) {
                    for (uint32_t k = 0; k < kBlock; ++k) {
                        PrefetchRead(Row(source, sourceStride, lastRow - x - k) + y + kSourceAhead);
                    }
                }
                __m256i r[16];
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    r[k] = _mm256_loadu_si256(
                        reinterpret_cast<const __m256i*>(Row(source, sourceStride, lastRow - x - k) + y));
                }
                Transpose16x2(r);
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    Store16(Row(destination, destinationStride, y + k) + x, _mm256_castsi256_si128(r[k]));
                    Store16(Row(destination, destinationStride, y + kBlock + k) + x,
                            _mm256_extracti128_si256(r[k], 1));
                }
            }
        }
    }
    for (uint32_t y = 0; y < width; ++y) {
        uint8_t* out = Row(destination, destinationStride, y);
        for (uint32_t x = y < blockRows ? blockColumns : 0; x < height; ++x) {
            out[x] = Row(source, sourceStride, lastRow - x)[y];
        }
    }
}

__attribute__((target("avx2"))) void RotateThreeQuartersWide(const uint8_t* source,
                                                             int32_t sourceStride, uint32_t width,
                                                             uint32_t height, uint8_t* destination,
                                                             int32_t destinationStride)
{
    const int64_t lastColumn = static_cast<int64_t>(width) - 1;
    const uint32_t blockRows = width / kWideBlockRows * kWideBlockRows;
    const uint32_t blockColumns = height / kBlock * kBlock;
    for (uint32_t stripX = 0; stripX < blockColumns; stripX += kStripColumns) {
        const uint32_t endX = std::min(stripX + kStripColumns, blockColumns);
        for (uint32_t y = 0; y < blockRows; y += kWideBlockRows) {
            // Source columns lastColumn - y - 31 .. lastColumn - y, in that order.
            const int64_t column = lastColumn - y - (kWideBlockRows - 1);
            for (uint32_t x = stripX; x < endX; x += kBlock) {
                if (y % kSourceAhead == 0 && column >= static_cast<int64_t>(kSourceAhead)) {
                    for (uint32_t k = 0; k < kBlock; ++k) {
                        PrefetchRead(Row(source, sourceStride, x + k) + column - kSourceAhead);
                    }
                }
                __m256i r[16];
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    r[k] = _mm256_loadu_si256(
                        reinterpret_cast<const __m256i*>(Row(source, sourceStride, x + k) + column));
                }
                Transpose16x2(r);
                // Low halves are source columns column .. column + 15, which
                // land on the lower output rows of the pair.
#pragma GCC unroll 16
                for (uint32_t k = 0; k < kBlock; ++k) {
                    Store16(Row(destination, destinationStride, y + kWideBlockRows - 1 - k) + x,
                            _mm256_castsi256_si128(r[k]));
                    Store16(Row(destination, destinationStride, y + kBlock - 1 - k) + x,
                            _mm256_extracti128_si256(r[k], 1));
                }
            }
        }
    }
    for (uint32_t y = 0; y < width; ++y) {
        uint8_t* out = Row(destination, destinationStride, y);
        for (uint32_t x = y < blockRows ? blockColumns : 0; x < height; ++x) {
            out[x] = Row(source, sourceStride, x)[lastColumn - y];
        }
    }
}

bool HasWideRegisters()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

} // namespace

void RotatePlane(int rotation, const uint8_t* source, int32_t sourceStride, uint32_t width,
                 uint32_t height, uint8_t* destination, int32_t destinationStride)
{
    if (width == 0 || height == 0) {
        return;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    switch (rotation) {
    case 0:
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(Row(destination, destinationStride, y), Row(source, sourceStride, y), width);
        }
        break;
    case 1:
        if (HasWideRegisters()) {
            RotateQuarterWide(source, sourceStride, width, height, destination, destinationStride);
            break;
        }
        RotateQuarter(source, sourceStride, width, height, destination, destinationStride);
        break;
    case 2:
        // libyuv's mirrored row copy runs at about the speed of memcpy.
        libyuv::RotatePlane180(source, sourceStride, destination, destinationStride, w, h);
        break;
    case 3:
        if (HasWideRegisters()) {
            RotateThreeQuartersWide(source, sourceStride, width, height, destination,
                                    destinationStride);
            break;
        }
        RotateThreeQuarters(source, sourceStride, width, height, destination, destinationStride);
        break;
    default:
        break;
    }
}

void RotateI420(int rotation, const I420Planes& source, uint32_t width, uint32_t height,
                const I420OutputPlanes& destination)
{
    RotatePlane(rotation, source.y, source.yStride, width, height, destination.y, destination.yStride);
    const uint32_t chromaWidth = (width + 1) / 2;
    const uint32_t chromaHeight = (height + 1) / 2;
    RotatePlane(rotation, source.u, source.uvStride, chromaWidth, chromaHeight, destination.u,
                destination.uvStride);
    RotatePlane(rotation, source.v, source.uvStride, chromaWidth, chromaHeight, destination.v,
                destination.uvStride);
}
