/*
 * Converts RGB32 pixels to planar 4:2:0 YUV in Q15 fixed point. MakeRgb32ToI420Coefficients turns
 * the matrix's luma weights and the range into integer weights for Y, U and V. Both converters
 * walk the source two rows at a time, writing two luma rows and one row of each chroma plane per
 * pair. The SSE2 path converts 16 pixels per step through ConvertSixteen and hands the columns
 * past the last multiple of 16 to the same scalar routine that the reference converter runs over
 * whole rows. A last odd row is never read.
 */
#include "platform/media/Rgb32ToI420.h"

#include "platform/media/AVUtils.h"

#include <emmintrin.h>

#include <cmath>

namespace {
constexpr int kFractionBits = 15;
// One in Q15 is 32768.
constexpr double kOne = 1 << kFractionBits;
constexpr int32_t kChromaCentre = 128;
// 2 × 2 sums of chroma carry two more bits.
constexpr int kChromaShift = kFractionBits + 2;


// Rounds to the nearest Q15 step; for example, 0.5 gives 16384.
int16_t Q15(double value)
{
    return static_cast<int16_t>(std::lround(value * kOne));
}

// The offset is computed in 64 bits, so a negative stride for bottom-up rows, or a large row times
// stride, does not wrap in 32-bit arithmetic.
inline const uint8_t* Row(const uint8_t* base, int32_t stride, uint32_t row)
{
    return base + static_cast<int64_t>(row) * stride;
}

inline uint8_t* Row(uint8_t* base, int32_t stride, uint32_t row)
{
    return base + static_cast<int64_t>(row) * stride;
}

// Saturates to a byte, as _mm_packus_epi16 does on the SIMD path.
inline uint8_t Clamp(int32_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// p points at blue, green and red in that byte order. The sum is rounded by adding half a step
// before the shift, and the offset is added afterwards. The SIMD path folds the offset into its
// bias before the shift, which gives the same value because the offset is a whole number.
inline uint8_t LumaOf(const Rgb32ToI420Coefficients& c, const uint8_t* p)
{
    const int32_t sum = c.y[0] * p[0] + c.y[1] * p[1] + c.y[2] * p[2];
    return Clamp(((sum + (1 << (kFractionBits - 1))) >> kFractionBits) + c.yOffset);
}

// b, g and r are sums over a 2 × 2 block, four times the average, and the 17-bit shift removes
// that factor along with the Q15 scale. The weights sum to zero up to rounding, so a block of four
// pixels of 100 still gives 128.
inline uint8_t ChromaOf(const int16_t* w, int32_t b, int32_t g, int32_t r)
{
    const int32_t sum = w[0] * b + w[1] * g + w[2] * r + (kChromaCentre << kChromaShift) +
                        (1 << (kChromaShift - 1));
    return Clamp(sum >> kChromaShift);
}

// Converts columns [first, width) of one pair of rows without SIMD.
void ConvertRowPairScalar(const Rgb32ToI420Coefficients& c, const uint8_t* a, const uint8_t* b,
                          uint32_t first, uint32_t width, uint8_t* ya, uint8_t* yb, uint8_t* u,
                          uint8_t* v)
{
    // Steps two columns at a time from an even first column, so the width must be even. Each step
    // writes two luma bytes per row and one U byte and one V byte at x / 2.
    for (uint32_t x = first; x < width; x += 2) {
        const uint8_t* p[4] = {a + x * 4, a + x * 4 + 4, b + x * 4, b + x * 4 + 4};
        ya[x] = LumaOf(c, p[0]);
        ya[x + 1] = LumaOf(c, p[1]);
        yb[x] = LumaOf(c, p[2]);
        yb[x + 1] = LumaOf(c, p[3]);
        // Per-channel sums of the block's four pixels, at most 4 × 255 = 1020.
        const int32_t sb = p[0][0] + p[1][0] + p[2][0] + p[3][0];
        const int32_t sg = p[0][1] + p[1][1] + p[2][1] + p[3][1];
        const int32_t sr = p[0][2] + p[1][2] + p[2][2] + p[3][2];
        u[x / 2] = ChromaOf(c.u, sb, sg, sr);
        v[x / 2] = ChromaOf(c.v, sb, sg, sr);
    }
}

// Sums of the 16-bit lanes [b g r x] pairs within each 4-lane half, for two
// registers of lane pairs, as four int32 results: madd then pair-wise adds.
inline __m128i WeighFour(__m128i first, __m128i second, __m128i weights)
{
    // madd multiplies the lanes [b g r x] by [wb wg wr 0] and adds adjacent pairs, giving each
    // pixel two int32 halves: wb·b + wg·g and wr·r.
    const __m128 m0 = _mm_castsi128_ps(_mm_madd_epi16(first, weights));
    const __m128 m1 = _mm_castsi128_ps(_mm_madd_epi16(second, weights));
    // The float shuffle is used only to pick 32-bit lanes from two registers and converts nothing.
    // The even lanes hold the first halves and the odd lanes the second halves, in pixel order 0
    // to 3, so one add completes each sum.
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(m0, m1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(m0, m1, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

// The 2 × 2 block sums [b g r x] of the four pixels' 16-bit lanes in two
// registers (each holding two horizontally adjacent pixels of one row),
// one block per register, gathered into one register of two blocks.
inline __m128i BlockSums(__m128i rowA01, __m128i rowB01, __m128i rowA23, __m128i rowB23)
{
    const __m128i s01 = _mm_add_epi16(rowA01, rowB01);
    const __m128i s23 = _mm_add_epi16(rowA23, rowB23);
    // Shifting by 8 bytes lines up the right pixel's lanes with the left pixel's, so the low four
    // lanes become the 2 × 2 sum.
    const __m128i b0 = _mm_add_epi16(s01, _mm_srli_si128(s01, 8));
    const __m128i b1 = _mm_add_epi16(s23, _mm_srli_si128(s23, 8));
    // Keeps the low halves, giving one block in lanes 0 to 3 and the next block in lanes 4 to 7,
    // the layout that WeighFour expects.
    return _mm_unpacklo_epi64(b0, b1);
}

// Weights repeated for the two pixels in each register, and int32 biases that carry rounding plus
// the luma offset or the chroma centre.
struct SimdWeights {
    __m128i y;
    __m128i u;
    __m128i v;
    __m128i yBias;
    __m128i cBias;
};

inline __m128i Weights4(const int16_t* w)
{
    // The fourth weight is zero, so the ignored byte adds nothing.
    return _mm_setr_epi16(w[0], w[1], w[2], 0, w[0], w[1], w[2], 0);
}

// 16 pixels of two rows: 16 + 16 luma, 8 + 8 chroma.
inline void ConvertSixteen(const SimdWeights& w, const uint8_t* a, const uint8_t* b, uint8_t* ya,
                           uint8_t* yb, uint8_t* u, uint8_t* v)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i lanesA[8];
    __m128i lanesB[8];
    // Each 16-byte load holds four pixels, and unpacking against zero widens them to 16-bit lanes.
    // lanesA[2i] then holds pixels 4i and 4i+1, and lanesA[2i+1] holds pixels 4i+2 and 4i+3.
    for (int i = 0; i < 4; ++i) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
        lanesA[2 * i] = _mm_unpacklo_epi8(pa, zero);
        lanesA[2 * i + 1] = _mm_unpackhi_epi8(pa, zero);
        lanesB[2 * i] = _mm_unpacklo_epi8(pb, zero);
        lanesB[2 * i + 1] = _mm_unpackhi_epi8(pb, zero);
    }
    __m128i lumaA[4];
    __m128i lumaB[4];
    for (int i = 0; i < 4; ++i) {
        // lumaA[i] holds the lumas of pixels 4i to 4i+3 of row a.
        lumaA[i] = _mm_srai_epi32(_mm_add_epi32(WeighFour(lanesA[2 * i], lanesA[2 * i + 1], w.y), w.yBias),
                                  kFractionBits);
        lumaB[i] = _mm_srai_epi32(_mm_add_epi32(WeighFour(lanesB[2 * i], lanesB[2 * i + 1], w.y), w.yBias),
                                  kFractionBits);
    }
    // Signed saturation to int16, then unsigned saturation to 0 to 255, gives the scalar Clamp's
    // result.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ya),
                     _mm_packus_epi16(_mm_packs_epi32(lumaA[0], lumaA[1]),
                                      _mm_packs_epi32(lumaA[2], lumaA[3])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yb),
                     _mm_packus_epi16(_mm_packs_epi32(lumaB[0], lumaB[1]),
                                      _mm_packs_epi32(lumaB[2], lumaB[3])));

    __m128i blocks[4]; // two 2 × 2 blocks each
    // blocks[i] holds the block sums for chroma columns 2i and 2i+1. Each lane is at most 1020,
    // which fits madd's signed 16-bit operands.
    for (int i = 0; i < 4; ++i) {
        blocks[i] = BlockSums(lanesA[2 * i], lanesB[2 * i], lanesA[2 * i + 1], lanesB[2 * i + 1]);
    }
    __m128i us[2];
    __m128i vs[2];
    for (int i = 0; i < 2; ++i) {
        // us[i] and vs[i] hold chroma columns 4i to 4i+3.
        us[i] = _mm_srai_epi32(_mm_add_epi32(WeighFour(blocks[2 * i], blocks[2 * i + 1], w.u), w.cBias),
                               kChromaShift);
        vs[i] = _mm_srai_epi32(_mm_add_epi32(WeighFour(blocks[2 * i], blocks[2 * i + 1], w.v), w.cBias),
                               kChromaShift);
    }
    const __m128i uBytes = _mm_packus_epi16(_mm_packs_epi32(us[0], us[1]), zero);
    const __m128i vBytes = _mm_packus_epi16(_mm_packs_epi32(vs[0], vs[1]), zero);
    // Stores only the 8 low bytes, the eight chroma values of these 16 pixels.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u), uBytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v), vBytes);
}
} // namespace

Rgb32ToI420Coefficients MakeRgb32ToI420Coefficients(const YuvColour& colour)
{
    const LumaWeights k = MatrixLumaWeights(colour.matrix);
    // The three luma weights sum to one, so green's weight follows from red's and blue's.
    const double kg = 1.0 - k.red - k.blue;
    const bool full = colour.range == MFNominalRange_0_255;
    // Limited range spans 219 luma steps (16 to 235) and 224 chroma steps (16 to 240) out of 255.
    const double yScale = full ? 1.0 : 219.0 / 255.0;
    const double cScale = full ? 1.0 : 224.0 / 255.0;
    Rgb32ToI420Coefficients c {};
    c.y[0] = Q15(yScale * k.blue);
    c.y[1] = Q15(yScale * kg);
    c.y[2] = Q15(yScale * k.red);
    // U = (B − Y) / (2(1 − kb)) expanded into per-channel weights. Blue's weight reduces to
    // exactly 0.5, and V mirrors this with red.
    const double uDivisor = 2.0 * (1.0 - k.blue);
    // Full range gives 16384. Limited range gives 0.5 × 224 / 255 × 32768 ≈ 14392.
    c.u[0] = Q15(cScale * 0.5);
    c.u[1] = Q15(-cScale * kg / uDivisor);
    c.u[2] = Q15(-cScale * k.red / uDivisor);
    const double vDivisor = 2.0 * (1.0 - k.red);
    c.v[0] = Q15(-cScale * k.blue / vDivisor);
    c.v[1] = Q15(-cScale * kg / vDivisor);
    c.v[2] = Q15(cScale * 0.5);
    c.yOffset = full ? 0 : 16;
    return c;
}

void ConvertRgb32ToI420Reference(const Rgb32ToI420Coefficients& c, const uint8_t* source,
                                 int32_t sourceStride, uint32_t width, uint32_t height,
                                 uint8_t* yPlane, int32_t yStride, uint8_t* uPlane, int32_t uStride,
                                 uint8_t* vPlane, int32_t vStride)
{
    for (uint32_t row = 0; row + 1 < height; row += 2) {
        ConvertRowPairScalar(c, Row(source, sourceStride, row), Row(source, sourceStride, row + 1), 0,
                             width, Row(yPlane, yStride, row), Row(yPlane, yStride, row + 1),
                             Row(uPlane, uStride, row / 2), Row(vPlane, vStride, row / 2));
    }
}

void ConvertRgb32ToI420(const Rgb32ToI420Coefficients& c, const uint8_t* source,
                        int32_t sourceStride, uint32_t width, uint32_t height, uint8_t* yPlane,
                        int32_t yStride, uint8_t* uPlane, int32_t uStride, uint8_t* vPlane,
                        int32_t vStride)
{
    SimdWeights w;
    w.y = Weights4(c.y);
    w.u = Weights4(c.u);
    w.v = Weights4(c.v);
    // Limited range gives 16 × 32768 + 16384 = 540672, and full range gives 16384.
    w.yBias = _mm_set1_epi32((c.yOffset << kFractionBits) + (1 << (kFractionBits - 1)));
    // 128 × 131072 + 65536 = 16842752, the same centre and rounding that ChromaOf adds.
    w.cBias = _mm_set1_epi32((kChromaCentre << kChromaShift) + (1 << (kChromaShift - 1)));
    constexpr uint32_t kStep = 16;
    // For example, a width of 100 gives 96 columns through SIMD and 4 through the scalar tail.
    const uint32_t simdWidth = width / kStep * kStep;
    for (uint32_t row = 0; row + 1 < height; row += 2) {
        const uint8_t* a = Row(source, sourceStride, row);
        const uint8_t* b = Row(source, sourceStride, row + 1);
        uint8_t* ya = Row(yPlane, yStride, row);
        uint8_t* yb = Row(yPlane, yStride, row + 1);
        uint8_t* u = Row(uPlane, uStride, row / 2);
        uint8_t* v = Row(vPlane, vStride, row / 2);
        for (uint32_t x = 0; x < simdWidth; x += kStep) {
            ConvertSixteen(w, a + x * 4, b + x * 4, ya + x, yb + x, u + x / 2, v + x / 2);
        }
        ConvertRowPairScalar(c, a, b, simdWidth, width, ya, yb, u, v);
    }
}
