/*
 * Tests the frame turner on RGB32 samples and I420 samples, and the per-processor kernels beneath
 * it that turn raw pixel rows and single byte planes. Every source pixel carries a value built
 * from its own position, so any misplaced, repeated or lost pixel shows up as a mismatch against a
 * reference mapping computed here. Rotation 1 is a quarter turn clockwise, 2 a half turn and 3
 * three quarters; the RGB32 reference turns odd sizes as if trimmed to even ones, so the last
 * source row or column is lost and the matching output edge stays black. Sources come top-down and
 * bottom-up (negative strides) and with padded rows, and outputs with wider strides, to check that
 * padding is neither read as picture nor written with it.
 */
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/VideoArea.h"
#include "transcode/FrameRotator.h"
#include "transcode/PlanarRotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A distinct, never-zero value for every source pixel.
uint32_t PixelValue(uint32_t i, uint32_t j)
{
    // The column sits in the low 12 bits and the row from bit 12, so values are distinct below
    // 4096 in each direction; (3, 1) gives 0x01001003, and the top byte keeps it apart from black.
    return 0x01000000u | (j << 12) | i;
}

// An RGB32 sample of width × height whose rows are `stride` bytes apart; a
// negative stride stores the rows bottom-up.
std::shared_ptr<MediaSample> MakeFrame(uint32_t width, uint32_t height, int32_t stride)
{
    // Buffer rows are the stride's magnitude apart whichever way they are stored.
    const uint32_t pitch = static_cast<uint32_t>(stride < 0 ? -stride : stride);
    std::shared_ptr<MediaBuffer> buffer;
    EXPECT_EQ(S_OK, MFCreateMemoryBuffer(pitch * height, &buffer));
    buffer->SetCurrentLength(pitch * height);
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    for (uint32_t j = 0; j < height; ++j) {
        // Bottom-up storage keeps picture row j in memory row height − 1 − j.
        const uint32_t memoryRow = stride < 0 ? height - 1 - j : j;
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t value = PixelValue(i, j);
            std::memcpy(data + memoryRow * pitch + i * 4, &value, 4);
        }
    }
    buffer->Unlock();
    std::shared_ptr<MediaSample> sample;
    MFCreateSample(&sample);
    sample->AddBuffer(buffer);
    // Time, duration and flags are set so the turned sample can be checked to carry them.
    sample->SetSampleTime(400000);
    sample->SetSampleDuration(333667);
    sample->SetSampleFlags(0x5);
    return sample;
}

// Only the size is set; the offsets stay zero.
MFVideoArea Area(uint32_t width, uint32_t height)
{
    MFVideoArea area {};
    area.Area.cx = static_cast<int32_t>(width);
    area.Area.cy = static_cast<int32_t>(height);
    return area;
}

// Turned picture read back as bytes; At fetches the 4-byte pixel at row y, column x using the
// output stride.
struct Output {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    std::vector<uint8_t> bytes;
    uint32_t At(uint32_t x, uint32_t y) const
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + y * stride + x * 4, 4);
        return value;
    }
};

// Quarter turns swap width and height; strides of 0 mean tight rows of width × 4 bytes.
Output Rotate(int rotation, uint32_t width, uint32_t height, int32_t sourceStride = 0,
              uint32_t outputStride = 0)
{
    Output out;
    out.width = rotation == 2 ? width : height;
    out.height = rotation == 2 ? height : width;
    out.stride = outputStride != 0 ? outputStride : out.width * 4;
    if (sourceStride == 0) {
        sourceStride = static_cast<int32_t>(width * 4);
    }
    FrameRotator rotator;
    EXPECT_EQ(S_OK, rotator.Initialize());
    std::shared_ptr<MediaSample> rotated;
    EXPECT_EQ(S_OK, rotator.RotateSample(rotation, MakeFrame(width, height, sourceStride),
                                         Area(width, height), sourceStride,
                                         static_cast<int32_t>(out.stride), &rotated));
    // On failure the bytes stay empty, which the callers' checks catch.
    if (!rotated) {
        return out;
    }
    uint32_t count = 0;
    rotated->GetBufferCount(&count);
    EXPECT_EQ(1u, count);
    std::shared_ptr<MediaBuffer> buffer;
    rotated->GetBufferByIndex(0, &buffer);
    // The output buffer holds exactly stride × height bytes, padding included.
    EXPECT_EQ(out.stride * out.height, buffer->GetCurrentLength());
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    out.bytes.assign(data, data + buffer->GetCurrentLength());
    buffer->Unlock();
    return out;
}

// The designed mapping, pixel by pixel: source (i, j) lands at the given
// output position when that lies inside the output; every other output pixel
// stays black.
std::vector<uint32_t> ExpectedPixels(int rotation, uint32_t w, uint32_t h)
{
    const uint32_t outW = rotation == 2 ? w : h;
    const uint32_t outH = rotation == 2 ? h : w;
    std::vector<uint32_t> expected(size_t {outW} * outH, 0);
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            int64_t x = 0;
            int64_t y = 0;
            if (rotation == 1) {
                // 2 × (h ÷ 2) − 1 trims an odd height: for h = 3 rows 0 and 1 land in columns 1
                // and 0, while row 2 gives −1 and is dropped.
                x = 2 * (h / 2) - 1 - int64_t {j};
                y = i;
            } else if (rotation == 2) {
                x = 2 * (w / 2) - 1 - int64_t {i};
                y = 2 * (h / 2) - 1 - int64_t {j};
            } else {
                x = j;
                y = 2 * (w / 2) - 1 - int64_t {i};
            }
            // Positions outside the output are the lost row or column; their output pixels stay at
            // 0.
            if (x >= 0 && y >= 0 && x < outW && y < outH) {
                expected[y * outW + x] = PixelValue(i, j);
            }
        }
    }
    return expected;
}

void ExpectDesignedMapping(int rotation, uint32_t w, uint32_t h, int32_t sourceStride = 0)
{
    SCOPED_TRACE(testing::Message() << w << "x" << h << " rotation " << rotation << " stride "
                                    << sourceStride);
    const Output out = Rotate(rotation, w, h, sourceStride);
    ASSERT_FALSE(out.bytes.empty());
    const std::vector<uint32_t> expected = ExpectedPixels(rotation, w, h);
    size_t mismatches = 0;
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            // Only the first three mismatches are reported, so a wholly wrong turn does not flood
            // the log.
            if (out.At(x, y) != expected[y * out.width + x] && ++mismatches <= 3) {
                ADD_FAILURE() << "output (" << x << ", " << y << ") is " << std::hex << out.At(x, y)
                              << ", expected " << expected[y * out.width + x];
            }
        }
    }
    EXPECT_EQ(0u, mismatches);
}

TEST(FrameRotator, fourByTwo_quarterTurn_putsBottomLeftAtTopLeft)
{
    const Output out = Rotate(1, 4, 2);
    ASSERT_EQ(2u * 4 * 4, out.bytes.size());
    // 4 × 2 turns into 2 × 4; column 0 comes from source row 1 and column 1 from source row 0.
    EXPECT_EQ(PixelValue(0, 1), out.At(0, 0)); // source bottom-left
    EXPECT_EQ(PixelValue(0, 0), out.At(1, 0)); // source top-left
    EXPECT_EQ(PixelValue(3, 0), out.At(1, 3));
}

TEST(FrameRotator, halfTurn_mapsFirstPixelToLast)
{
    const Output out = Rotate(2, 4, 2);
    // Half turn of 4 × 2: source (0, 0) lands at (3, 1) and source (3, 1) at (0, 0).
    EXPECT_EQ(PixelValue(0, 0), out.At(3, 1));
    EXPECT_EQ(PixelValue(3, 1), out.At(0, 0));
}

TEST(FrameRotator, oddHeight_quarterTurn_losesBottomRowAndLeavesLastColumnBlack)
{
    // 5 × 3 turns into 3 × 5 with columns from x = 1 − j: source row 0 fills column 1, row 1 fills
    // column 0, row 2 is lost and column 2 stays black.
    const Output out = Rotate(1, 5, 3);
    ASSERT_EQ(3u, out.width);
    ASSERT_EQ(5u, out.height);
    for (uint32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(0u, out.At(2, y)) << "row " << y;
        EXPECT_EQ(PixelValue(y, 0), out.At(1, y));
        EXPECT_EQ(PixelValue(y, 1), out.At(0, y));
    }
}

TEST(FrameRotator, everySizeAndRotation_followsTheDesignedMapping)
{
    // Sizes mix even and odd sides; at 1 × 1 the trimmed picture is empty, so the whole output is
    // one black pixel.
    const std::pair<uint32_t, uint32_t> sizes[] = {{4, 2}, {5, 3}, {2, 2}, {1, 1},  {3, 5},
                                                   {7, 7}, {33, 17}, {64, 36}, {37, 70}, {130, 66}};
    for (const auto& [w, h] : sizes) {
        for (int rotation = 1; rotation <= 3; ++rotation) {
            ExpectDesignedMapping(rotation, w, h);
        }
    }
}

TEST(FrameRotator, fullHd_threeQuarterTurn_isExactPermutation)
{
    // Both sides of 1920 × 1080 are even, so every pixel must land and the output is a pure
    // rearrangement.
    ExpectDesignedMapping(3, 1920, 1080);
}

TEST(FrameRotator, negativeStride_givesTheUprightPictureTurned)
{
    for (int rotation = 1; rotation <= 3; ++rotation) {
        // A tight bottom-up source and one whose rows carry 12 bytes (3 pixels) of padding.
        ExpectDesignedMapping(rotation, 6, 4, -6 * 4);
        ExpectDesignedMapping(rotation, 5, 3, -(5 * 4 + 12));
    }
}

TEST(FrameRotator, widerOutputStride_writesOnlyThePictureBytes)
{
    // 8 bytes of picture per output row (2 pixels) plus 24 bytes of padding.
    const uint32_t stride = 2 * 4 + 24;
    const Output out = Rotate(1, 4, 2, 0, stride);
    ASSERT_EQ(stride * 4, out.bytes.size());
    EXPECT_EQ(PixelValue(0, 1), out.At(0, 0));
    EXPECT_EQ(PixelValue(3, 0), out.At(1, 3));
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t byte = 8; byte < stride; ++byte) {
            // Padding after the 8 picture bytes of every row reads back as zero.
            EXPECT_EQ(0, out.bytes[y * stride + byte]);
        }
    }
}

TEST(FrameRotator, reusedOutputMemory_isBlackWhereThePictureDoesNotReach)
{
    FrameRotator rotator;
    std::shared_ptr<MediaSample> rotated;
    // A half turn of 4 × 3 fills 48 bytes but its last row; release it, then a
    // quarter turn of the same frame into 48 bytes leaves its last column.
    ASSERT_EQ(S_OK, rotator.RotateSample(2, MakeFrame(4, 3, 16), Area(4, 3), 16, 16, &rotated));
    std::shared_ptr<MediaBuffer> buffer;
    rotated->GetBufferByIndex(0, &buffer);
    uint8_t* first = nullptr;
    buffer->Lock(&first, nullptr, nullptr);
    std::memset(first, 0xAB, 48);
    buffer->Unlock();
    buffer.reset();
    rotated.reset();
    // A quarter turn of 4 × 3 gives 3 × 4 at 12 bytes a row, again 48 bytes, where column 2 has no
    // source pixel.
    ASSERT_EQ(S_OK, rotator.RotateSample(1, MakeFrame(4, 3, 16), Area(4, 3), 16, 12, &rotated));
    rotated->GetBufferByIndex(0, &buffer);
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    for (uint32_t y = 0; y < 4; ++y) {
        uint32_t pixel = 0;
        // Byte 8 of each row is column 2, which must be black rather than the 0xAB left in any
        // earlier memory.
        std::memcpy(&pixel, data + y * 12 + 8, 4);
        EXPECT_EQ(0u, pixel) << "row " << y;
        std::memcpy(&pixel, data + y * 12, 4);
        EXPECT_EQ(PixelValue(y, 1), pixel);
    }
    buffer->Unlock();
}

TEST(FrameRotator, rotatedSample_carriesTimeDurationAndFlags)
{
    FrameRotator rotator;
    std::shared_ptr<MediaSample> rotated;
    // Rotation 3 of 4 × 2 gives 2 pixels a row, hence an output stride of 8.
    ASSERT_EQ(S_OK, rotator.RotateSample(3, MakeFrame(4, 2, 16), Area(4, 2), 16, 8, &rotated));
    int64_t time = 0;
    int64_t duration = 0;
    uint32_t flags = 0;
    EXPECT_EQ(S_OK, rotated->GetSampleTime(&time));
    EXPECT_EQ(S_OK, rotated->GetSampleDuration(&duration));
    rotated->GetSampleFlags(&flags);
    EXPECT_EQ(400000, time);
    EXPECT_EQ(333667, duration);
    EXPECT_EQ(0x5u, flags);
}

TEST(FrameRotator, refusesUnknownRotationMissingSampleAndShortBuffers)
{
    FrameRotator rotator;
    std::shared_ptr<MediaSample> rotated;
    // Only rotations 1 to 3 are accepted here.
    EXPECT_EQ(E_INVALIDARG, rotator.RotateSample(4, MakeFrame(4, 2, 16), Area(4, 2), 16, 8, &rotated));
    EXPECT_EQ(E_FAIL, rotator.RotateSample(1, nullptr, Area(4, 2), 16, 8, &rotated));
    // A frame smaller than the geometry it is said to have is never read past its end.
    EXPECT_TRUE(FAILED(rotator.RotateSample(1, MakeFrame(4, 2, 16), Area(4, 3), 16, 12, &rotated)));
    // An output row narrower than the turned picture.
    EXPECT_TRUE(FAILED(rotator.RotateSample(1, MakeFrame(4, 2, 16), Area(4, 2), 16, 4, &rotated)));
    // After these failures the output sample stays null.
    EXPECT_EQ(nullptr, rotated);
}

// Each kernel on its own against the designed mapping, at sizes that leave
// partial blocks and strips on every edge and with a bottom-up source, so
// the processor's choice never changes a byte.
TEST(FrameRotator, everyKernel_followsTheDesignedMapping)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {7, 7}, {33, 17}, {37, 70}, {130, 66}, {1920, 1080}};
    // An unavailable kernel is recorded as a failure rather than skipped.
    for (const RotateKernel kernel : {RotateKernel::Sse2, RotateKernel::Avx2}) {
        if (!RotateKernelAvailable(kernel)) {
            ADD_FAILURE() << "kernel " << static_cast<int>(kernel)
                          << " not on this processor; untested";
            continue;
        }
        for (const auto& [w, h] : sizes) {
            for (const bool bottomUp : {false, true}) {
                // Source rows padded by 3 pixels, stored bottom-up when asked.
                const uint32_t pitch = (w + 3) * 4;
                std::vector<uint8_t> source(size_t {pitch} * h, 0xEE);
                for (uint32_t j = 0; j < h; ++j) {
                    const uint32_t memoryRow = bottomUp ? h - 1 - j : j;
                    for (uint32_t i = 0; i < w; ++i) {
                        const uint32_t value = PixelValue(i, j);
                        std::memcpy(source.data() + size_t {memoryRow} * pitch + i * 4, &value, 4);
                    }
                }
                // The kernels take a pointer to the picture's top row; bottom-up, that is the last
                // memory row, with a negative stride walking upwards.
                const uint8_t* topRow = source.data() + (bottomUp ? size_t {pitch} * (h - 1) : 0);
                const int32_t sourceStride =
                    bottomUp ? -static_cast<int32_t>(pitch) : static_cast<int32_t>(pitch);
                for (int rotation = 1; rotation <= 3; ++rotation) {
                    SCOPED_TRACE(testing::Message()
                                 << "kernel " << static_cast<int>(kernel) << " " << w << "x" << h
                                 << " rotation " << rotation << " bottom-up " << bottomUp);
                    const uint32_t outW = rotation == 2 ? w : h;
                    const uint32_t outH = rotation == 2 ? h : w;
                    // The output starts zeroed, matching the black the reference gives dropped
                    // positions.
                    std::vector<uint32_t> output(size_t {outW} * outH, 0);
                    RotatePixels(kernel, rotation, topRow, sourceStride, w, h,
                                 reinterpret_cast<uint8_t*>(output.data()),
                                 static_cast<int32_t>(outW * 4));
                    const std::vector<uint32_t> expected = ExpectedPixels(rotation, w, h);
                    size_t mismatches = 0;
                    for (size_t p = 0; p < output.size(); ++p) {
                        if (output[p] != expected[p] && ++mismatches <= 3) {
                            // The flat index splits into column p % outW and row p ÷ outW.
                            ADD_FAILURE() << "output (" << p % outW << ", " << p / outW << ") is "
                                          << std::hex << output[p] << ", expected " << expected[p];
                        }
                    }
                    EXPECT_EQ(0u, mismatches);
                }
            }
        }
    }
}

// An I420 sample: `rows` luma rows `stride` bytes apart, then U and V with
// half the stride. Every byte of each plane is distinct from its neighbours
// and between planes; padding is 0xEE.
struct I420Frame {
    // One buffer holding the luma plane, then U, then V.
    std::shared_ptr<MediaSample> sample;
    // Luma stride in bytes; chroma rows use half of it.
    uint32_t stride;
    // Luma rows stored in the buffer.
    uint32_t rows;
};

// Neighbouring values differ by 7 or 8 across and 13 or 16 down, so they never repeat next to each
// other despite wrapping at 256; the plane term sets the planes apart.
uint8_t PlaneValue(int plane, uint32_t x, uint32_t y)
{
    return static_cast<uint8_t>(x * 7 + y * 13 + plane * 85 + (x >> 5) + (y >> 4) * 3);
}

I420Frame MakeI420(uint32_t width, uint32_t height, uint32_t stride)
{
    // Chroma rows round up: a height of 5 gives 3.
    const uint32_t chromaRows = (height + 1) / 2;
    // U and V each take stride ÷ 2 × chromaRows bytes, so together they add stride × chromaRows to
    // the luma plane.
    const uint32_t length = stride * height + stride * chromaRows;
    std::shared_ptr<MediaBuffer> buffer;
    EXPECT_EQ(S_OK, MFCreateMemoryBuffer(length, &buffer));
    buffer->SetCurrentLength(length);
    {
        ScopedBufferLock lock(*buffer);
        uint8_t* data = lock.Data();
        std::memset(data, 0xEE, length);
        const uint32_t widths[3] = {width, (width + 1) / 2, (width + 1) / 2};
        const uint32_t heights[3] = {height, chromaRows, chromaRows};
        const uint32_t strides[3] = {stride, stride / 2, stride / 2};
        // U follows the luma plane and V follows U.
        uint8_t* planes[3] = {data, data + stride * height, data + stride * height + stride / 2 * chromaRows};
        for (int p = 0; p < 3; ++p) {
            for (uint32_t y = 0; y < heights[p]; ++y) {
                for (uint32_t x = 0; x < widths[p]; ++x) {
                    planes[p][y * strides[p] + x] = PlaneValue(p, x, y);
                }
            }
        }
    }
    std::shared_ptr<MediaSample> sample;
    MFCreateSample(&sample);
    sample->AddBuffer(buffer);
    sample->SetSampleTime(400000);
    sample->SetSampleDuration(400000);
    return {sample, stride, height};
}

// Every plane of the output is the turn of the source's top-left even-sized
// part (read upwards when flipped): for each output (x, y), the source (i, j)
// it must hold.
TEST(FrameRotator, i420_turnsEveryPlaneExactlyAtEverySize)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {2, 2}, {7, 5}, {34, 18}, {360, 540}, {541, 359}, {130, 66}, {1920, 1080}};
    FrameRotator rotator;
    for (const auto& [w, h] : sizes) {
        // Stride is the width rounded up to even plus 6: width 7 gives 14, so a chroma row of 7
        // bytes covers the 4 chroma samples.
        const uint32_t stride = (w + 1) / 2 * 2 + 6;
        const I420Frame frame = MakeI420(w, h, stride);
        // The even-sized part the output is made from: 7 × 5 becomes 6 × 4.
        const uint32_t ew = w / 2 * 2;
        const uint32_t eh = h / 2 * 2;
        for (const bool flipped : {false, true}) {
            for (int rotation = 0; rotation <= 3; ++rotation) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " rotation " << rotation
                                                << " flipped " << flipped);
                const uint32_t outW = rotation % 2 == 0 ? ew : eh;
                const uint32_t outH = rotation % 2 == 0 ? eh : ew;
                // outW is even, so the stride is even and halves exactly for the chroma planes.
                const int32_t outStride = static_cast<int32_t>(outW + 10);
                std::shared_ptr<MediaSample> rotated;
                const int32_t sourceStride =
                    flipped ? -static_cast<int32_t>(stride) : static_cast<int32_t>(stride);
                ASSERT_EQ(S_OK, rotator.RotateI420Sample(rotation, frame.sample, Area(w, h), sourceStride,
                                                         frame.rows, outStride, &rotated));
                std::shared_ptr<MediaBuffer> buffer;
                ASSERT_EQ(S_OK, rotated->GetBufferByIndex(0, &buffer));
                ScopedBufferLock lock(*buffer);
                // Each chroma plane is half the stride by half the rows, a quarter of the luma;
                // for 7 × 5 unturned, stride 16 × 4 rows = 64 bytes of luma and 96 in all.
                const size_t luma = size_t(outStride) * outH;
                ASSERT_EQ(luma + luma / 2, lock.CurrentLength());
                const uint8_t* planes[3] = {lock.Data(), lock.Data() + luma, lock.Data() + luma + luma / 4};
                size_t mismatches = 0;
                for (int p = 0; p < 3; ++p) {
                    const uint32_t div = p == 0 ? 1 : 2;
                    const uint32_t pw = outW / div;
                    const uint32_t ph = outH / div;
                    const uint32_t sw = ew / div;
                    const uint32_t sh = eh / div;
                    const uint32_t pitch = outStride / div;
                    for (uint32_t y = 0; y < ph; ++y) {
                        for (uint32_t x = 0; x < pw; ++x) {
                            uint32_t i = x;
                            uint32_t j = y;
                            switch (rotation) {
                            // Clockwise: output (x, y) holds source (y, sh − 1 − x); rotation 3 is
                            // the reverse, (sw − 1 − y, x).
                            case 1: i = y; j = sh - 1 - x; break;
                            case 2: i = sw - 1 - x; j = sh - 1 - y; break;
                            case 3: i = sw - 1 - y; j = x; break;
                            default: break;
                            }
                            // A flipped source is expected mirrored top to bottom within the
                            // even-sized part, so row j holds memory row sh − 1 − j.
                            if (flipped) {
                                j = sh - 1 - j;
                            }
                            const uint8_t got = planes[p][size_t(y) * pitch + x];
                            if (got != PlaneValue(p, i, j) && ++mismatches <= 3) {
                                ADD_FAILURE() << "plane " << p << " (" << x << ", " << y << ")";
                            }
                        }
                    }
                }
                EXPECT_EQ(0u, mismatches);
            }
        }
    }
    std::shared_ptr<MediaSample> rotated;
    // Fewer rows than the picture says, a buffer too short, an odd stride.
    const I420Frame small = MakeI420(8, 4, 8);
    // The picture claims 6 rows while only 4 are said to be stored.
    EXPECT_EQ(E_INVALIDARG, rotator.RotateI420Sample(1, small.sample, Area(8, 6), 8, 4, 8, &rotated));
    // Six rows of stride 8 need 72 bytes; the buffer was made for 4 rows, 48 bytes.
    EXPECT_EQ(MF_E_BUFFERTOOSMALL, rotator.RotateI420Sample(1, small.sample, Area(8, 4), 8, 6, 8, &rotated));
    // An output stride of 5 cannot be halved for the chroma planes.
    EXPECT_EQ(E_INVALIDARG, rotator.RotateI420Sample(1, small.sample, Area(8, 4), 8, 4, 5, &rotated));
    EXPECT_EQ(nullptr, rotated);
}

} // namespace

// Each register width turns a plane exactly, across the seams between its
// wide blocks, the 16-row blocks and the byte-wise edge: heights and widths
// on both sides of multiples of 16, 32 and 64, read downwards and upwards.
TEST(PlanarRotation, everyKernel_turnsPlanesExactly)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{15, 17}, {64, 64}, {100, 47}, {130, 66},
                                                   {360, 540}, {541, 359}, {97, 200}};
    // Kernels this processor lacks are skipped without a failure.
    for (const PlaneKernel kernel : {PlaneKernel::Sse2, PlaneKernel::Avx2, PlaneKernel::Avx512}) {
        if (!PlaneKernelAvailable(kernel)) {
            continue;
        }
        for (const auto& [w, h] : sizes) {
            // Three bytes of padding a row, so reading past the width would show.
            const uint32_t stride = w + 3;
            std::vector<uint8_t> source(size_t {stride} * h);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    source[size_t {y} * stride + x] = PlaneValue(0, x, y);
                }
            }
            for (const bool flipped : {false, true}) {
                // Flipped, the top pointer is the last memory row and the stride negative, as the
                // kernels read it.
                const uint8_t* top = flipped ? source.data() + size_t {stride} * (h - 1) : source.data();
                const int32_t sourceStride = flipped ? -static_cast<int32_t>(stride) : static_cast<int32_t>(stride);
                for (const int rotation : {1, 3}) {
                    SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(kernel) << " " << w << "x"
                                                    << h << " rotation " << rotation << " flipped " << flipped);
                    // Output rows are h bytes of picture and 5 of padding, prefilled with 0xEE,
                    // which must stay untouched.
                    const uint32_t outStride = h + 5;
                    std::vector<uint8_t> output(size_t {outStride} * w, 0xEE);
                    RotatePlane(kernel, rotation, top, sourceStride, w, h, output.data(),
                                static_cast<int32_t>(outStride));
                    size_t mismatches = 0;
                    for (uint32_t y = 0; y < w; ++y) {
                        for (uint32_t x = 0; x < outStride; ++x) {
                            // Output (x, y) of the clockwise turn is the upright
                            // picture's (y, h - 1 - x); counter-clockwise (w - 1 - y, x).
                            const uint32_t i = rotation == 1 ? y : w - 1 - y;
                            uint32_t j = rotation == 1 ? h - 1 - x : x;
                            j = flipped ? h - 1 - j : j;
                            // Columns at h and beyond are padding and must still hold 0xEE.
                            const uint8_t expected = x < h ? PlaneValue(0, i, j) : 0xEE;
                            if (output[size_t {y} * outStride + x] != expected && ++mismatches <= 3) {
                                ADD_FAILURE() << "output (" << x << ", " << y << ")";
                            }
                        }
                    }
                    EXPECT_EQ(0u, mismatches);
                }
            }
        }
    }
}
