#include "transcode/PlanarRotation.h"

#include <libyuv/rotate.h>

#include <immintrin.h>

#include <cstddef>
#include <cstring>

// Both quarter turns are one transpose, out[c][r] = in[r][c]: the clockwise
// turn reads the source rows bottom-up, the counter-clockwise one writes the
// output rows bottom-up. Negative strides do either, so one transpose serves.
//
// The transpose works on 16 × 16 byte blocks in registers. The wider kernels
// load the 16-byte pieces of several such blocks that lie one above the other
// in the source into one register, so after the transpose each register is a
// whole output row piece of 32 or 64 bytes: no extraction, and with 64 bytes a
// whole cache line per store. Tiles of 64 source columns walk along strips of
// source rows, so each source line is read whole within one tile.

namespace {

constexpr uint32_t kBlock = 16;
constexpr uint32_t kTileColumns = 64;

inline const uint8_t* At(const uint8_t* plane, ptrdiff_t stride, int64_t row)
{
    return plane + row * stride;
}

inline uint8_t* At(uint8_t* plane, ptrdiff_t stride, int64_t row)
{
    return plane + row * stride;
}

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

#define PIVORA_AVX2 __attribute__((target("avx2")))
#define PIVORA_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

// The unpack steps for each register width.
struct Lanes128 {
    using V = __m128i;
    static V Lo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V Hi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V Lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V Hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V Lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V Hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V Lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V Hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
};

struct Lanes256 {
    using V = __m256i;
    PIVORA_AVX2 static V Lo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    PIVORA_AVX2 static V Hi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    PIVORA_AVX2 static V Lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    PIVORA_AVX2 static V Hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    PIVORA_AVX2 static V Lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    PIVORA_AVX2 static V Hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    PIVORA_AVX2 static V Lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    PIVORA_AVX2 static V Hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
};

struct Lanes512 {
    using V = __m512i;
    PIVORA_AVX512 static V Lo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    PIVORA_AVX512 static V Hi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    PIVORA_AVX512 static V Lo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    PIVORA_AVX512 static V Hi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    // The zero-masked forms with every lane kept: the plain ones trip a false
    // "uninitialized" warning in the compiler's own header.
    PIVORA_AVX512 static V Lo32(V a, V b) { return _mm512_maskz_unpacklo_epi32(0xFFFF, a, b); }
    PIVORA_AVX512 static V Hi32(V a, V b) { return _mm512_maskz_unpackhi_epi32(0xFFFF, a, b); }
    PIVORA_AVX512 static V Lo64(V a, V b) { return _mm512_maskz_unpacklo_epi64(0xFF, a, b); }
    PIVORA_AVX512 static V Hi64(V a, V b) { return _mm512_maskz_unpackhi_epi64(0xFF, a, b); }
};

// Rows of 16 × 16 byte blocks become their columns, one block per 128-bit
// lane, so the same steps serve every register width. It is always inlined
// into a caller built for its width, so the note that wide vectors pass
// differently between functions built without that width does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <typename L>
__attribute__((always_inline)) inline void TransposeLanes(typename L::V r[16])
{
    using V = typename L::V;
    V t[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = L::Lo8(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = L::Hi8(r[2 * i], r[2 * i + 1]);
    }
    V u[16]; // u[4g + q]: bytes 4q..4q+3 of rows 4g..4g+3
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
        u[4 * g + 0] = L::Lo16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = L::Hi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = L::Lo16(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = L::Hi16(t[4 * g + 1], t[4 * g + 3]);
    }
    V v[16]; // v[8h + m]: bytes 2m, 2m+1 of rows 8h..8h+7
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            v[8 * h + 2 * q] = L::Lo32(u[8 * h + q], u[8 * h + 4 + q]);
            v[8 * h + 2 * q + 1] = L::Hi32(u[8 * h + q], u[8 * h + 4 + q]);
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) {
        r[2 * m] = L::Lo64(v[m], v[8 + m]);
        r[2 * m + 1] = L::Hi64(v[m], v[8 + m]);
    }
}
#pragma GCC diagnostic pop

// One 16 × 16 block: 16 source rows of 16 bytes to 16 output rows of 16 bytes.
void Block16(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride)
{
    __m128i r[16];
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        r[k] = Load16(At(in, inStride, k));
    }
    TransposeLanes<Lanes128>(r);
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(At(out, outStride, k)), r[k]);
    }
}

// 32 source rows of 16 bytes to 16 output rows of 32 bytes: lane 0 holds
// source rows 0..15, lane 1 rows 16..31.
PIVORA_AVX2 void Block32(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride)
{
    __m256i r[16];
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        r[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(At(in, inStride, k))),
                                       Load16(At(in, inStride, 16 + k)), 1);
    }
    TransposeLanes<Lanes256>(r);
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(At(out, outStride, k)), r[k]);
    }
}

// 64 source rows of 16 bytes to 16 output rows of 64 bytes, a cache line each.
PIVORA_AVX512 void Block64(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride)
{
    __m512i r[16];
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        __m512i v = _mm512_zextsi128_si512(Load16(At(in, inStride, k)));
        v = _mm512_inserti32x4(v, Load16(At(in, inStride, 16 + k)), 1);
        v = _mm512_inserti32x4(v, Load16(At(in, inStride, 32 + k)), 2);
        r[k] = _mm512_inserti32x4(v, Load16(At(in, inStride, 48 + k)), 3);
    }
    TransposeLanes<Lanes512>(r);
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        _mm512_storeu_si512(At(out, outStride, k), r[k]);
    }
}

// Transposes the source rows [0, rows) and columns [0, columns), both
// multiples of what the block takes (`BlockRows` rows by 16 columns), in
// tiles of BlockRows × 64. Along each strip of rows the next tile's source
// lines are fetched ahead, as the hardware does not follow that many rows.
template <uint32_t BlockRows, void (*Block)(const uint8_t*, ptrdiff_t, uint8_t*, ptrdiff_t)>
__attribute__((always_inline)) inline void TransposeStrips(const uint8_t* in, ptrdiff_t inStride,
                                                           uint32_t columns, uint32_t rows, uint8_t* out,
                                                           ptrdiff_t outStride)
{
    for (uint32_t r0 = 0; r0 < rows; r0 += BlockRows) {
        const uint8_t* strip = At(in, inStride, r0);
        for (uint32_t c0 = 0; c0 < columns; c0 += kTileColumns) {
            const uint32_t end = c0 + kTileColumns < columns ? c0 + kTileColumns : columns;
            if (end < columns) {
                for (uint32_t k = 0; k < BlockRows; ++k) {
                    _mm_prefetch(reinterpret_cast<const char*>(At(strip, inStride, k) + end), _MM_HINT_T0);
                }
            }
            for (uint32_t c = c0; c < end; c += kBlock) {
                // The next block's output lines are claimed for writing now, so
                // their ownership requests overlap this block's work: when the
                // output is not cached, waiting for them one store at a time
                // costs more than the transpose. A few at a time, not a tile's
                // worth in a burst, which would hold up the loads behind them.
                const uint32_t next = c + kBlock;
                if (next < columns) {
                    const uint32_t last = next + kBlock < columns ? next + kBlock : columns;
                    for (uint32_t k = next; k < last; ++k) {
                        __builtin_prefetch(At(out, outStride, k) + r0, 1);
                    }
                }
                Block(strip + c, inStride, At(out, outStride, c) + r0, outStride);
            }
        }
    }
}

PIVORA_AVX512 void Transpose64(const uint8_t* in, ptrdiff_t inStride, uint32_t columns, uint32_t rows,
                               uint8_t* out, ptrdiff_t outStride)
{
    TransposeStrips<64, Block64>(in, inStride, columns, rows, out, outStride);
}

PIVORA_AVX2 void Transpose32(const uint8_t* in, ptrdiff_t inStride, uint32_t columns, uint32_t rows,
                             uint8_t* out, ptrdiff_t outStride)
{
    TransposeStrips<32, Block32>(in, inStride, columns, rows, out, outStride);
}

void Transpose16(const uint8_t* in, ptrdiff_t inStride, uint32_t columns, uint32_t rows, uint8_t* out,
                 ptrdiff_t outStride)
{
    TransposeStrips<16, Block16>(in, inStride, columns, rows, out, outStride);
}

using Kernel = void (*)(const uint8_t*, ptrdiff_t, uint32_t, uint32_t, uint8_t*, ptrdiff_t);

struct Transposer {
    Kernel kernel;
    uint32_t blockRows;
};

Transposer TransposerFor(PlaneKernel kernel)
{
    switch (kernel) {
    case PlaneKernel::Avx512: return {Transpose64, 64};
    case PlaneKernel::Avx2: return {Transpose32, 32};
    default: return {Transpose16, 16};
    }
}

PlaneKernel WidestKernel()
{
    static const PlaneKernel widest = __builtin_cpu_supports("avx512bw") ? PlaneKernel::Avx512
                                      : __builtin_cpu_supports("avx2")   ? PlaneKernel::Avx2
                                                                         : PlaneKernel::Sse2;
    return widest;
}

// out[c][r] = in[r][c] for a source of `rows` rows of `columns` bytes.
void Transpose(const Transposer& widest, const uint8_t* in, ptrdiff_t inStride, uint32_t columns,
               uint32_t rows, uint8_t* out, ptrdiff_t outStride)
{
    if (rows < kBlock || columns < kBlock) {
        for (uint32_t c = 0; c < columns; ++c) {
            for (uint32_t r = 0; r < rows; ++r) {
                At(out, outStride, c)[r] = At(in, inStride, r)[c];
            }
        }
        return;
    }
    const uint32_t blockColumns = columns / kBlock * kBlock;
    const uint32_t wideRows = rows / widest.blockRows * widest.blockRows;
    const uint32_t blockRows = rows / kBlock * kBlock;
    widest.kernel(in, inStride, blockColumns, wideRows, out, outStride);
    // Rows the widest blocks leave, in 16-row blocks.
    Transpose16(At(in, inStride, wideRows), inStride, blockColumns, blockRows - wideRows, out + wideRows,
                outStride);
    // A last partial block row or column is done as the whole block that ends
    // at the edge: it writes some bytes again, with the same values, which is
    // far cheaper than moving the edge byte by byte.
    const uint32_t lastRows = rows - kBlock;
    const uint32_t lastColumns = columns - kBlock;
    if (blockRows < rows) {
        Transpose16(At(in, inStride, lastRows), inStride, blockColumns, kBlock, out + lastRows, outStride);
    }
    if (blockColumns < columns) {
        Transpose16(in + lastColumns, inStride, kBlock, blockRows, At(out, outStride, lastColumns), outStride);
        if (blockRows < rows) {
            Transpose16(At(in, inStride, lastRows) + lastColumns, inStride, kBlock, kBlock,
                        At(out, outStride, lastColumns) + lastRows, outStride);
        }
    }
}

} // namespace

bool PlaneKernelAvailable(PlaneKernel kernel)
{
    switch (kernel) {
    case PlaneKernel::Avx512: return __builtin_cpu_supports("avx512bw");
    case PlaneKernel::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
    }
}

void RotatePlane(int rotation, const uint8_t* source, int32_t sourceStride, uint32_t width,
                 uint32_t height, uint8_t* destination, int32_t destinationStride)
{
    RotatePlane(WidestKernel(), rotation, source, sourceStride, width, height, destination,
                destinationStride);
}

void RotatePlane(PlaneKernel kernel, int rotation, const uint8_t* source, int32_t sourceStride,
                 uint32_t width, uint32_t height, uint8_t* destination, int32_t destinationStride)
{
    if (width == 0 || height == 0) {
        return;
    }
    const Transposer transposer = TransposerFor(PlaneKernelAvailable(kernel) ? kernel : PlaneKernel::Sse2);
    switch (rotation) {
    case 0:
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(At(destination, destinationStride, y), At(source, sourceStride, y), width);
        }
        break;
    case 1:
        // Clockwise: output (x, y) is source (column y, row height - 1 - x).
        Transpose(transposer, At(source, sourceStride, height - 1), -ptrdiff_t {sourceStride}, width, height,
                  destination, destinationStride);
        break;
    case 2:
        // libyuv's mirrored row copy runs at about the speed of memcpy.
        libyuv::RotatePlane180(source, sourceStride, destination, destinationStride,
                               static_cast<int>(width), static_cast<int>(height));
        break;
    case 3:
        // Counter-clockwise: output (x, y) is source (column width - 1 - y, row x).
        Transpose(transposer, source, sourceStride, width, height, At(destination, destinationStride, width - 1),
                  -ptrdiff_t {destinationStride});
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
