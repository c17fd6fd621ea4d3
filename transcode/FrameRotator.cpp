/*
 * Turns 32-bit-per-pixel pictures by quarter turns, and I420 pictures through RotateI420.
 * RotateSample and RotateI420Sample check the geometry and that the locked source is long enough,
 * point at the top row (negative strides mean bottom-up), then MakeOutput takes a buffer from a
 * pool keyed to one size and fills it while it is locked. RotatePixels dispatches to tiled SSE2
 * kernels or, when the processor has AVX2, to 8 × 8 kernels with hand prefetching. Odd sides lose
 * their far edge in every turn, and ClearUncovered blackens the cells left unwritten.
 */
#include "transcode/FrameRotator.h"

#include "platform/media/AVUtils.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "transcode/PlanarRotation.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Every pixel is handled as one 32-bit word; the bytes are never looked at.
constexpr uint32_t kBytesPerPixel = 4;
// Tiles of 32 output rows by 256 output columns: the source lines a tile reads
// (256 rows of 128 bytes) stay in the second-level cache while its output rows
// are written in runs of 1 KiB. Measured best among square and strip shapes.
constexpr uint32_t kTileRows = 32;
constexpr uint32_t kTileColumns = 256;

// The product is taken in 64 bits, so negative strides and large offsets give right addresses.
inline const uint8_t* SourcePixel(const uint8_t* source, int32_t stride, int64_t row, int64_t column)
{
    return source + row * stride + column * kBytesPerPixel;
}

inline uint32_t* OutputRow(uint8_t* destination, int32_t stride, int64_t row)
{
    return reinterpret_cast<uint32_t*>(destination + row * stride);
}

inline uint32_t LoadPixel(const uint8_t* pixel)
{
    uint32_t value;
    // memcpy allows loads at any alignment without breaking aliasing rules.
    std::memcpy(&value, pixel, sizeof(value));
    return value;
}

inline __m128i Load4(const uint8_t* pixel)
{
    // Unaligned load of four adjacent pixels.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
}

inline void Store4(uint32_t* pixel, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), value);
}

// Rows of the 4 × 4 block r0..r3 become its columns.
inline void Transpose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3)
{
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
    // Example: with r0 = a0 a1 a2 a3 and r1 = b0 b1 b2 b3, t0 is a0 b0 a1 b1, and r0 ends as a0 b0
    // c0 d0.
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

// Quarter turn clockwise: output (x, y) takes source row lastRow - x, column y,
// for x below drawnWidth (= lastRow + 1) and y below the source width.
void RotateQuarter(const uint8_t* source, int32_t sourceStride, uint32_t sourceWidth,
                   uint32_t drawnWidth, uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastRow = static_cast<int64_t>(drawnWidth) - 1;
    const uint32_t outputHeight = sourceWidth;
    // Output height is the source width, so output row y is source column y.
    for (uint32_t tileY = 0; tileY < outputHeight; tileY += kTileRows) {
        const uint32_t endY = std::min(tileY + kTileRows, outputHeight);
        for (uint32_t tileX = 0; tileX < drawnWidth; tileX += kTileColumns) {
            const uint32_t endX = std::min(tileX + kTileColumns, drawnWidth);
            uint32_t y = tileY;
            for (; y + 4 <= endY; y += 4) {
                uint32_t x = tileX;
                for (; x + 4 <= endX; x += 4) {
                    // Four source rows, lastRow - x down to lastRow - x - 3, each read at columns
                    // y..y+3; after the transpose r0 holds column y across those rows, which are
                    // output row y at x..x+3.
                    __m128i r0 = Load4(SourcePixel(source, sourceStride, lastRow - x, y));
                    __m128i r1 = Load4(SourcePixel(source, sourceStride, lastRow - x - 1, y));
                    __m128i r2 = Load4(SourcePixel(source, sourceStride, lastRow - x - 2, y));
                    __m128i r3 = Load4(SourcePixel(source, sourceStride, lastRow - x - 3, y));
                    Transpose4(r0, r1, r2, r3);
                    Store4(OutputRow(destination, destinationStride, y) + x, r0);
                    Store4(OutputRow(destination, destinationStride, y + 1) + x, r1);
                    Store4(OutputRow(destination, destinationStride, y + 2) + x, r2);
                    Store4(OutputRow(destination, destinationStride, y + 3) + x, r3);
                }
                // Columns left when the tile width is not a multiple of 4, still four rows at a
                // time.
                for (; x < endX; ++x) {
                    for (uint32_t k = 0; k < 4; ++k) {
                        OutputRow(destination, destinationStride, y + k)[x] =
                            LoadPixel(SourcePixel(source, sourceStride, lastRow - x, y + k));
                    }
                }
            }
            // Rows left when the tile height is not a multiple of 4.
            for (; y < endY; ++y) {
                uint32_t* out = OutputRow(destination, destinationStride, y);
                for (uint32_t x = tileX; x < endX; ++x) {
                    out[x] = LoadPixel(SourcePixel(source, sourceStride, lastRow - x, y));
                }
            }
        }
    }
}

// Three quarter turns: output (x, y) takes source row x, column lastColumn - y,
// for x below the source height and y below drawnHeight (= lastColumn + 1).
void RotateThreeQuarters(const uint8_t* source, int32_t sourceStride, uint32_t sourceHeight,
                         uint32_t drawnHeight, uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastColumn = static_cast<int64_t>(drawnHeight) - 1;
    const uint32_t outputWidth = sourceHeight;
    for (uint32_t tileY = 0; tileY < drawnHeight; tileY += kTileRows) {
        const uint32_t endY = std::min(tileY + kTileRows, drawnHeight);
        for (uint32_t tileX = 0; tileX < outputWidth; tileX += kTileColumns) {
            const uint32_t endX = std::min(tileX + kTileColumns, outputWidth);
            uint32_t y = tileY;
            for (; y + 4 <= endY; y += 4) {
                // Source columns lastColumn - y - 3 .. lastColumn - y, in that order.
                const int64_t column = lastColumn - y - 3;
                uint32_t x = tileX;
                for (; x + 4 <= endX; x += 4) {
                    __m128i r0 = Load4(SourcePixel(source, sourceStride, x, column));
                    __m128i r1 = Load4(SourcePixel(source, sourceStride, x + 1, column));
                    __m128i r2 = Load4(SourcePixel(source, sourceStride, x + 2, column));
                    __m128i r3 = Load4(SourcePixel(source, sourceStride, x + 3, column));
                    Transpose4(r0, r1, r2, r3);
                    // r[k] holds source column `column` + k, and output row y takes lastColumn - y
                    // = column + 3, so the registers are stored in reverse.
                    Store4(OutputRow(destination, destinationStride, y) + x, r3);
                    Store4(OutputRow(destination, destinationStride, y + 1) + x, r2);
                    Store4(OutputRow(destination, destinationStride, y + 2) + x, r1);
                    Store4(OutputRow(destination, destinationStride, y + 3) + x, r0);
                }
                for (; x < endX; ++x) {
                    for (uint32_t k = 0; k < 4; ++k) {
                        OutputRow(destination, destinationStride, y + k)[x] =
                            LoadPixel(SourcePixel(source, sourceStride, x, lastColumn - y - k));
                    }
                }
            }
            for (; y < endY; ++y) {
                uint32_t* out = OutputRow(destination, destinationStride, y);
                for (uint32_t x = tileX; x < endX; ++x) {
                    out[x] = LoadPixel(SourcePixel(source, sourceStride, x, lastColumn - y));
                }
            }
        }
    }
}

// Half turn: output (x, y) takes source row lastRow - y, column lastColumn - x.
void RotateHalf(const uint8_t* source, int32_t sourceStride, uint32_t drawnWidth,
                uint32_t drawnHeight, uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastRow = static_cast<int64_t>(drawnHeight) - 1;
    const int64_t lastColumn = static_cast<int64_t>(drawnWidth) - 1;
    for (uint32_t y = 0; y < drawnHeight; ++y) {
        const uint8_t* in = SourcePixel(source, sourceStride, lastRow - y, 0);
        uint32_t* out = OutputRow(destination, destinationStride, y);
        uint32_t x = 0;
        for (; x + 4 <= drawnWidth; x += 4) {
            // Reads source columns lastColumn - x - 3 .. lastColumn - x; the shuffle reverses the
            // four lanes, so for drawnWidth 8 and x = 0 columns 4..7 land as 7, 6, 5, 4.
            const __m128i pixels = Load4(in + (lastColumn - x - 3) * kBytesPerPixel);
            Store4(out + x, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(0, 1, 2, 3)));
        }
        for (; x < drawnWidth; ++x) {
            out[x] = LoadPixel(in + (lastColumn - x) * kBytesPerPixel);
        }
    }
}

// The quarter turns again, eight pixels at a time with 256-bit registers, for
// processors that have them: 8 × 8 blocks transposed in registers, in strips
// of 16 output columns (16 source rows, so whole 64-byte source lines are
// used) walked down the full output height. The walk steps across pages the
// hardware prefetcher does not follow; fetching both sides ahead by hand cut
// the 1080p time by about a quarter. Distances measured best at 1080p.
constexpr uint32_t kWideStripColumns = 16;
constexpr uint32_t kSourceAhead = 64;      // pixels along a source row
constexpr uint32_t kDestinationAhead = 32; // output rows

__attribute__((target("avx2"))) inline __m256i Load8(const uint8_t* pixel)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel));
}

__attribute__((target("avx2"))) inline void Store8(uint32_t* pixel, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), value);
}

// Rows of the 8 × 8 block r[0..7] become its columns.
__attribute__((target("avx2"))) inline void Transpose8(__m256i r[8])
{
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

__attribute__((target("avx2"))) void RotateQuarterWide(const uint8_t* source, int32_t sourceStride,
                                                       uint32_t sourceWidth, uint32_t drawnWidth,
                                                       uint8_t* destination, int32_t destinationStride)
{
    const int64_t lastRow = static_cast<int64_t>(drawnWidth) - 1;
    const uint32_t outputHeight = sourceWidth;
    // Only whole 8 × 8 blocks go through the wide path; the edges are done pixel by pixel below.
    const uint32_t blockRows = outputHeight / 8 * 8;
    const uint32_t blockColumns = drawnWidth / 8 * 8;
    for (uint32_t stripX = 0; stripX < blockColumns; stripX += kWideStripColumns) {
        const uint32_t endX = std::min(stripX + kWideStripColumns, blockColumns);
        for (uint32_t y = 0; y < blockRows; y += 8) {
            for (uint32_t x = stripX; x < endX; x += 8) {
                // Once per 16-pixel source line.
                if (y % 16 == 0 && y + kSourceAhead < outputHeight) {
                    for (uint32_t k = 0; k < 8; ++k) {
                        _mm_prefetch(reinterpret_cast<const char*>(SourcePixel(
                                         source, sourceStride, lastRow - x - k, y + kSourceAhead)),
                                     _MM_HINT_T0);
                    }
                }
                // Eight output rows 32 ahead, with the write hint (second argument 1).
                if (y + kDestinationAhead + 8 <= outputHeight) {
                    for (uint32_t k = 0; k < 8; ++k) {
                        __builtin_prefetch(
                            OutputRow(destination, destinationStride, y + kDestinationAhead + k) + x, 1);
                    }
                }
                __m256i r[8];
                for (uint32_t k = 0; k < 8; ++k) {
                    // Eight runs of eight pixels, source rows lastRow - x - k at columns y..y+7;
                    // after Transpose8, r[k] is output row y + k at x..x+7.
                    r[k] = Load8(SourcePixel(source, sourceStride, lastRow - x - k, y));
                }
                Transpose8(r);
                for (uint32_t k = 0; k < 8; ++k) {
                    Store8(OutputRow(destination, destinationStride, y + k) + x, r[k]);
                }
            }
        }
    }
    // Edges the 8 × 8 blocks leave: the right columns of the block rows, then
    // the bottom rows whole.
    for (uint32_t y = 0; y < outputHeight; ++y) {
        uint32_t* out = OutputRow(destination, destinationStride, y);
        // Example: outputHeight 20 and drawnWidth 14 give blockRows 16 and blockColumns 8, so rows
        // 0..15 fill columns 8..13 here and rows 16..19 fill all 14.
        for (uint32_t x = y < blockRows ? blockColumns : 0; x < drawnWidth; ++x) {
            out[x] = LoadPixel(SourcePixel(source, sourceStride, lastRow - x, y));
        }
    }
}

__attribute__((target("avx2"))) void RotateThreeQuartersWide(const uint8_t* source,
                                                             int32_t sourceStride,
                                                             uint32_t sourceHeight,
                                                             uint32_t drawnHeight,
                                                             uint8_t* destination,
                                                             int32_t destinationStride)
{
    const int64_t lastColumn = static_cast<int64_t>(drawnHeight) - 1;
    const uint32_t outputWidth = sourceHeight;
    const uint32_t blockRows = drawnHeight / 8 * 8;
    const uint32_t blockColumns = outputWidth / 8 * 8;
    for (uint32_t stripX = 0; stripX < blockColumns; stripX += kWideStripColumns) {
        const uint32_t endX = std::min(stripX + kWideStripColumns, blockColumns);
        // Bottom block row first, so the source rows are read forwards.
        for (uint32_t y = blockRows; y >= 8;) {
            y -= 8;
            // Source columns lastColumn - y - 7 .. lastColumn - y, in that order.
            const int64_t column = lastColumn - y - 7;
            for (uint32_t x = stripX; x < endX; x += 8) {
                // Keeps the prefetched source column inside the drawn columns.
                if (y % 16 == 0 && column + kSourceAhead <= lastColumn) {
                    for (uint32_t k = 0; k < 8; ++k) {
                        _mm_prefetch(reinterpret_cast<const char*>(
                                         SourcePixel(source, sourceStride, x + k, column + kSourceAhead)),
                                     _MM_HINT_T0);
                    }
                }
                // Block rows are walked upwards, so the rows to come are below y.
                if (y >= kDestinationAhead) {
                    for (uint32_t k = 0; k < 8; ++k) {
                        __builtin_prefetch(
                            OutputRow(destination, destinationStride, y - kDestinationAhead + k) + x, 1);
                    }
                }
                __m256i r[8];
                for (uint32_t k = 0; k < 8; ++k) {
                    r[k] = Load8(SourcePixel(source, sourceStride, x + k, column));
                }
                Transpose8(r);
                for (uint32_t k = 0; k < 8; ++k) {
                    // r[k] holds source column `column` + k = lastColumn - y - 7 + k, which output
                    // row y + 7 - k takes.
                    Store8(OutputRow(destination, destinationStride, y + 7 - k) + x, r[k]);
                }
            }
        }
    }
    for (uint32_t y = 0; y < drawnHeight; ++y) {
        uint32_t* out = OutputRow(destination, destinationStride, y);
        // Same edge split as the quarter turn, with columns counted across the output width.
        for (uint32_t x = y < blockRows ? blockColumns : 0; x < outputWidth; ++x) {
            out[x] = LoadPixel(SourcePixel(source, sourceStride, x, lastColumn - y));
        }
    }
}

bool HasWideRegisters()
{
    // The processor is queried once, on the first call, and the answer is kept for the whole run.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

} // namespace

bool RotateKernelAvailable(RotateKernel kernel)
{
    // Sse2 is reported available unconditionally; Avx2 only when the processor supports it.
    return kernel == RotateKernel::Sse2 || HasWideRegisters();
}

void RotatePixels(RotateKernel kernel, int rotation, const uint8_t* source, int32_t sourceStride,
                  uint32_t width, uint32_t height, uint8_t* destination, int32_t destinationStride)
{
    // The turned picture is centred on the output's centre in whole pixels, so
    // an odd side loses its far edge: only 2 × (side / 2) rows or columns land.
    const uint32_t evenWidth = width / 2 * 2;
    const uint32_t evenHeight = height / 2 * 2;
    // An Avx2 request on a processor without it falls back to the 4-wide kernels.
    const bool wide = kernel == RotateKernel::Avx2 && HasWideRegisters();
    switch (rotation) {
    case 1:
        if (wide) {
            // A quarter turn draws evenHeight output columns: a 5-row source fills output columns
            // 0..3 and drops its row 4.
            RotateQuarterWide(source, sourceStride, width, evenHeight, destination, destinationStride);
        } else {
            RotateQuarter(source, sourceStride, width, evenHeight, destination, destinationStride);
        }
        break;
    case 2:
        RotateHalf(source, sourceStride, evenWidth, evenHeight, destination, destinationStride);
        break;
    case 3:
        if (wide) {
            // Three quarters draw evenWidth output rows from source columns evenWidth - 1 down to
            // 0.
            RotateThreeQuartersWide(source, sourceStride, height, evenWidth, destination,
                                    destinationStride);
        } else {
            RotateThreeQuarters(source, sourceStride, height, evenWidth, destination, destinationStride);
        }
        break;
    case 0:
        // No turn copies every row at full width, odd sides included.
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(destination + static_cast<int64_t>(y) * destinationStride,
                        source + static_cast<int64_t>(y) * sourceStride, size_t {width} * kBytesPerPixel);
        }
        break;
    // Any rotation outside 0..3 writes nothing.
    default:
        break;
    }
}

void RotatePixels(int rotation, const uint8_t* source, int32_t sourceStride, uint32_t width,
                  uint32_t height, uint8_t* destination, int32_t destinationStride)
{
    RotatePixels(RotateKernel::Avx2, rotation, source, sourceStride, width, height, destination,
                 destinationStride);
}

void FrameRotator::PoolDeleter::operator()(AVBufferPool* unused) const
{
    // Per libavutil, the pool is freed only when every buffer taken from it has been returned.
    av_buffer_pool_uninit(&unused);
}

HRESULT FrameRotator::Initialize()
{
    // The next CreateOutputBuffer builds a fresh pool.
    pool.reset();
    poolBufferSize = 0;
    return S_OK;
}

HRESULT FrameRotator::CreateOutputBuffer(uint32_t length, std::shared_ptr<MediaBuffer>* buffer)
{
    // The pool serves one size; a new length replaces it, while buffers taken from the old pool
    // stay valid until released.
    if (!pool || poolBufferSize != length) {
        pool.reset(av_buffer_pool_init(length, av_buffer_alloc));
        GUARD_CONDITION(pool != nullptr, E_OUTOFMEMORY);
        poolBufferSize = length;
    }
    AVBufferRef* memory = av_buffer_pool_get(pool.get());
    GUARD_CONDITION(memory != nullptr, E_OUTOFMEMORY);
    // Dropping the last copy of `owner` unrefs the buffer and returns its memory to the pool.
    std::shared_ptr<void> owner(memory, [](void* reference) {
        auto* buffer = static_cast<AVBufferRef*>(reference);
        av_buffer_unref(&buffer);
    });
    *buffer = MediaBuffer::Wrap(std::move(owner), memory->data, length, 0);
    return S_OK;
}

HRESULT FrameRotator::MakeOutput(const MediaSample& source, uint32_t length,
                                 std::shared_ptr<MediaSample>* rotated,
                                 const std::function<void(uint8_t*)>& fill)
{
    std::shared_ptr<MediaSample> output;
    GUARD_HR(CreateSampleLike(&source, &output));
    std::shared_ptr<MediaBuffer> outputBuffer;
    GUARD_HR(CreateOutputBuffer(length, &outputBuffer));
    // The length is set before the lock so the fill sees the whole buffer as content.
    GUARD_HR(outputBuffer->SetCurrentLength(length));
    {
        ScopedBufferLock outputLock(*outputBuffer);
        if (FAILED(outputLock.Result())) {
            LogMessage("Failed to lock rotated buffer\n");
            return outputLock.Result();
        }
        // Pooled memory can hold an earlier frame, so `fill` has to write or clear every byte of
        // it.
        fill(outputLock.Data());
    }
    output->AddBuffer(std::move(outputBuffer));
    *rotated = std::move(output);
    return S_OK;
}

namespace {
// Blackens what the turn leaves uncovered: row padding, and the far column
// or row an odd side cannot fill.
void ClearUncovered(int rotation, uint32_t width, uint32_t height, uint8_t* destination,
                    uint32_t outputWidth, uint32_t outputHeight, int32_t outputStride)
{
    // Example: rotation 1 with height 5 gives an output 5 wide, but the kernel writes only columns
    // 0..3, so column 4 is cleared.
    const bool lastColumnEmpty = (rotation == 1 && height % 2 == 1) || (rotation == 2 && width % 2 == 1);
    const bool lastRowEmpty = (rotation == 3 && width % 2 == 1) || (rotation == 2 && height % 2 == 1);
    const uint32_t rowBytes = outputWidth * kBytesPerPixel;
    // Output stride minus pixel bytes, already checked to be non-negative.
    const uint32_t padding = static_cast<uint32_t>(outputStride) - rowBytes;
    for (uint32_t y = 0; y < outputHeight; ++y) {
        uint8_t* row = destination + static_cast<size_t>(y) * static_cast<uint32_t>(outputStride);
        if (lastRowEmpty && y == outputHeight - 1) {
            // The whole stride, padding included, is cleared for the unfilled last row.
            std::memset(row, 0, static_cast<uint32_t>(outputStride));
            continue;
        }
        if (lastColumnEmpty) {
            std::memset(row + rowBytes - kBytesPerPixel, 0, kBytesPerPixel);
        }
        if (padding > 0) {
            std::memset(row + rowBytes, 0, padding);
        }
    }
}
} // namespace

HRESULT FrameRotator::RotateSample(int rotation, const std::shared_ptr<MediaSample>& source,
                                   const MFVideoArea& area, int32_t sourceStride,
                                   int32_t outputStride, std::shared_ptr<MediaSample>* rotated)
{
    GUARD_CONDITION(source != nullptr, E_FAIL);
    GUARD_CONDITION(rotated != nullptr, E_POINTER);
    GUARD_CONDITION(rotation >= 0 && rotation <= 3, E_INVALIDARG);
    GUARD_CONDITION(area.Area.cx > 0 && area.Area.cy > 0, E_INVALIDARG);

    const uint32_t width = static_cast<uint32_t>(area.Area.cx);
    const uint32_t height = static_cast<uint32_t>(area.Area.cy);
    // Odd rotations swap the sides: 1920 × 1080 turned once is 1080 wide and 1920 high.
    const uint32_t outputWidth = rotation % 2 == 0 ? width : height;
    const uint32_t outputHeight = rotation % 2 == 0 ? height : width;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * kBytesPerPixel;
    const uint64_t sourcePitch = sourceStride < 0 ? -static_cast<int64_t>(sourceStride) : sourceStride;
    GUARD_CONDITION(sourcePitch >= rowBytes, E_INVALIDARG);
    GUARD_CONDITION(outputStride > 0 &&
                        static_cast<uint64_t>(outputStride) >= uint64_t {outputWidth} * kBytesPerPixel,
                    E_INVALIDARG);
    const uint64_t outputLength = static_cast<uint64_t>(outputStride) * outputHeight;
    // The pool and media buffers take 32-bit lengths.
    GUARD_CONDITION(outputLength <= 0xFFFFFFFFull, E_INVALIDARG);

    std::shared_ptr<MediaBuffer> sourceBuffer;
    GUARD_HR(source->ConvertToContiguousBuffer(&sourceBuffer));
    ScopedBufferLock sourceLock(*sourceBuffer);
    GUARD_HR(sourceLock.Result());
    // A frame smaller than the set-up geometry (a mid-movie type change) must
    // never be read past its end.
    const uint64_t needed = sourcePitch * (height - 1) + rowBytes;
    GUARD_CONDITION(needed <= sourceLock.CurrentLength(), MF_E_BUFFERTOOSMALL);
    // A bottom-up picture keeps its top row last in memory; addressing rows
    // from there with the negative stride turns it upright before the turn.
    const uint8_t* topRow =
        sourceStride < 0 ? sourceLock.Data() + sourcePitch * (height - 1) : sourceLock.Data();

    return MakeOutput(*source, static_cast<uint32_t>(outputLength), rotated, [&](uint8_t* out) {
        // Clears only the cells RotatePixels leaves unwritten.
        ClearUncovered(rotation, width, height, out, outputWidth, outputHeight, outputStride);
        RotatePixels(rotation, topRow, sourceStride, width, height, out, outputStride);
    });
}

HRESULT FrameRotator::RotateI420Sample(int rotation, const std::shared_ptr<MediaSample>& source,
                                       const MFVideoArea& area, int32_t sourceStride,
                                       uint32_t sourceRows, int32_t outputStride,
                                       std::shared_ptr<MediaSample>* rotated)
{
    GUARD_CONDITION(source != nullptr, E_FAIL);
    GUARD_CONDITION(rotated != nullptr, E_POINTER);
    GUARD_CONDITION(rotation >= 0 && rotation <= 3, E_INVALIDARG);
    // Both sides are made even for 4:2:0; a negative side becomes 0 and is refused below.
    const uint32_t width = static_cast<uint32_t>(std::max(area.Area.cx, 0)) / 2 * 2;
    const uint32_t height = static_cast<uint32_t>(std::max(area.Area.cy, 0)) / 2 * 2;
    // Chroma planes start after sourceRows luma rows, so the picture height cannot exceed them.
    GUARD_CONDITION(width > 0 && height > 0 && height <= sourceRows, E_INVALIDARG);
    const uint64_t pitch = sourceStride < 0 ? -static_cast<int64_t>(sourceStride) : sourceStride;
    // An even luma pitch makes the chroma pitch exactly half of it.
    GUARD_CONDITION(pitch >= width && pitch % 2 == 0, E_INVALIDARG);
    const uint32_t outputWidth = rotation % 2 == 0 ? width : height;
    const uint32_t outputHeight = rotation % 2 == 0 ? height : width;
    GUARD_CONDITION(outputStride > 0 && outputStride % 2 == 0 &&
                        static_cast<uint32_t>(outputStride) >= outputWidth,
                    E_INVALIDARG);
    const uint64_t outputLuma = static_cast<uint64_t>(outputStride) * outputHeight;
    // Luma plus two quarter-size chroma planes: stride 1080 by 1920 rows gives 2,073,600 +
    // 1,036,800 = 3,110,400 bytes.
    const uint64_t outputLength = outputLuma + outputLuma / 2;
    GUARD_CONDITION(outputLength <= 0xFFFFFFFFull, E_INVALIDARG);

    std::shared_ptr<MediaBuffer> sourceBuffer;
    GUARD_HR(source->ConvertToContiguousBuffer(&sourceBuffer));
    ScopedBufferLock sourceLock(*sourceBuffer);
    GUARD_HR(sourceLock.Result());
    const uint64_t chromaPitch = pitch / 2;
    // Rounded up: 1081 luma rows give 541 chroma rows.
    const uint64_t chromaRows = (uint64_t {sourceRows} + 1) / 2;
    // Luma rows plus both chroma planes; the U and V offsets below use the same layout.
    const uint64_t needed = pitch * sourceRows + 2 * chromaPitch * chromaRows;
    // A frame smaller than the set-up geometry must never be read past its end.
    GUARD_CONDITION(needed <= sourceLock.CurrentLength(), MF_E_BUFFERTOOSMALL);
    const uint8_t* y = sourceLock.Data();
    const uint8_t* u = y + pitch * sourceRows;
    const uint8_t* v = u + chromaPitch * chromaRows;
    I420Planes planes {y, u, v, static_cast<int32_t>(pitch), static_cast<int32_t>(chromaPitch)};
    if (sourceStride < 0) {
        // Bottom-up: each plane's top row is the last of the even-sized part.
        planes.y += pitch * (height - 1);
        planes.u += chromaPitch * (height / 2 - 1);
        planes.v += chromaPitch * (height / 2 - 1);
        planes.yStride = -planes.yStride;
        planes.uvStride = -planes.uvStride;
    }

    return MakeOutput(*source, static_cast<uint32_t>(outputLength), rotated, [&](uint8_t* out) {
        // Output U follows the luma, V follows a quarter luma later, and chroma rows are half the
        // output stride, with outputHeight / 2 rows each.
        const I420OutputPlanes outputPlanes {out, out + outputLuma, out + outputLuma + outputLuma / 4,
                                             outputStride, outputStride / 2};
        RotateI420(rotation, planes, width, height, outputPlanes);
    });
}
