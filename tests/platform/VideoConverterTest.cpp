// The picture conversion writes every pixel of every row and nothing past the
// picture, for every source format swscale takes and every width from 2 to
// 130, tiny to 8K, and sizes that change from one picture to the next.
// Pictures are made in memory; guard bytes follow each output picture.

#include "platform/media/VideoConverter.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Output pictures with guard bytes after them, filled with a sentinel first.
class GuardedPictures {
public:
    static constexpr size_t kGuardBytes = 4096;
    static constexpr uint8_t kGuardByte = 0xA5;

    explicit GuardedPictures(uint8_t sentinel) : sentinel_(sentinel) {}
    ~GuardedPictures() { EXPECT_TRUE(live_.empty()); }

    static AVBufferRef* Allocate(void* opaque, size_t size)
    {
        auto* self = static_cast<GuardedPictures*>(opaque);
        auto* memory = static_cast<uint8_t*>(av_malloc(size + kGuardBytes));
        if (memory == nullptr) {
            return nullptr;
        }
        std::memset(memory, self->sentinel_, size);
        std::memset(memory + size, kGuardByte, kGuardBytes);
        self->live_.push_back({memory, size});
        return av_buffer_create(memory, size, &GuardedPictures::Free, self, 0);
    }

    // Every guard after every picture still allocated is untouched.
    bool GuardsIntact() const
    {
        for (const Block& block : live_) {
            for (size_t i = 0; i < kGuardBytes; ++i) {
                if (block.data[block.size + i] != kGuardByte) {
                    ADD_FAILURE() << "written " << i << " bytes past a picture of " << block.size;
                    return false;
                }
            }
        }
        return true;
    }

private:
    struct Block {
        uint8_t* data;
        size_t size;
    };

    static void Free(void* opaque, uint8_t* data)
    {
        auto* self = static_cast<GuardedPictures*>(opaque);
        std::erase_if(self->live_, [data](const Block& b) { return b.data == data; });
        av_free(data);
    }

    uint8_t sentinel_;
    std::vector<Block> live_;
};

AVFramePtr MakePicture(AVPixelFormat format, int width, int height, uint32_t seed)
{
    AVFramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return nullptr;
    }
    std::mt19937 random(seed);
    for (int plane = 0; plane < 4 && frame->buf[plane] != nullptr; ++plane) {
        for (size_t i = 0; i < frame->buf[plane]->size; ++i) {
            frame->buf[plane]->data[i] = static_cast<uint8_t>(random());
        }
    }
    return frame;
}

VideoOutputFormat OutputFormat(const GUID& subtype)
{
    VideoOutputFormat format;
    format.subtype = subtype;
    format.frameRate = {25, 1};
    return format;
}

// Converts `frame` twice, into pictures filled with 0x00 and with 0xFF first:
// a byte of the picture that both give alike was written.
void ConvertAndCheck(VideoConverter& zeros, GuardedPictures& zeroPictures, VideoConverter& ones,
                     GuardedPictures& onePictures, const AVFrame& frame, const GUID& subtype)
{
    std::shared_ptr<MediaBuffer> a;
    std::shared_ptr<MediaBuffer> b;
    bool changed = false;
    ASSERT_EQ(zeros.Convert(frame, &a, &changed), S_OK);
    ASSERT_EQ(ones.Convert(frame, &b, &changed), S_OK);
    ASSERT_TRUE(zeroPictures.GuardsIntact());
    ASSERT_TRUE(onePictures.GuardsIntact());
    const bool nv12 = subtype == MFVideoFormat_NV12;
    const bool i420 = subtype == MFVideoFormat_I420;
    const auto width = static_cast<uint32_t>(frame.width);
    const auto height = static_cast<uint32_t>(frame.height);
    const int32_t pitch = a->GetPitch();
    ASSERT_EQ(pitch, b->GetPitch());
    ASSERT_GE(pitch, static_cast<int32_t>(nv12 || i420 ? (width + 1) / 2 * 2 : width * 4));
    EXPECT_EQ(pitch % (i420 ? 128 : 64), 0) << "rows are not padded as FFmpeg pads them";
    const uint32_t rows = nv12 || i420 ? Nv12Rows(height) : height;
    ASSERT_EQ(a->GetRows(), rows);
    ASSERT_GE(a->GetMaxLength(), static_cast<uint32_t>(pitch) * rows);
    uint8_t* pa = nullptr;
    uint8_t* pb = nullptr;
    int32_t unused = 0;
    ASSERT_EQ(a->Lock2D(&pa, &unused), S_OK);
    ASSERT_EQ(b->Lock2D(&pb, &unused), S_OK);
    // Each row of picture bytes: (offset, length).
    std::vector<std::pair<size_t, uint32_t>> spans;
    for (uint32_t row = 0; row < height; ++row) {
        spans.emplace_back(size_t {row} * static_cast<size_t>(pitch), nv12 || i420 ? width : width * 4);
    }
    const size_t chroma = size_t {height} * static_cast<size_t>(pitch);
    const uint32_t chromaRows = (height + 1) / 2;
    for (uint32_t row = 0; nv12 && row < chromaRows; ++row) {
        spans.emplace_back(chroma + size_t {row} * static_cast<size_t>(pitch), (width + 1) / 2 * 2);
    }
    for (uint32_t row = 0; i420 && row < 2 * chromaRows; ++row) {
        spans.emplace_back(chroma + size_t {row} * static_cast<size_t>(pitch / 2), (width + 1) / 2);
    }
    for (size_t row = 0; row < spans.size(); ++row) {
        const auto [offset, bytes] = spans[row];
        if (std::memcmp(pa + offset, pb + offset, bytes) != 0) {
            size_t first = 0;
            while (pa[offset + first] == pb[offset + first]) {
                ++first;
            }
            ADD_FAILURE() << "row " << row << " byte " << first << " of " << bytes << " not written";
            break;
        }
    }
    a->Unlock2D();
    b->Unlock2D();
}

struct Output {
    const char* label;
    GUID subtype;
};
const Output kOutputs[] = {
    {"rgb32", MFVideoFormat_RGB32}, {"nv12", MFVideoFormat_NV12}, {"i420", MFVideoFormat_I420}};

void CheckSizes(AVPixelFormat format, const std::vector<std::pair<int, int>>& sizes)
{
    for (const Output& output : kOutputs) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " to " + output.label);
        // One converter pair for all sizes: sizes change from picture to picture.
        GuardedPictures zeroPictures(0x00);
        GuardedPictures onePictures(0xFF);
        VideoConverter zeros(OutputFormat(output.subtype), &GuardedPictures::Allocate, &zeroPictures);
        VideoConverter ones(OutputFormat(output.subtype), &GuardedPictures::Allocate, &onePictures);
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            AVFramePtr frame = MakePicture(format, width, height, static_cast<uint32_t>(width * 7919 + height));
            ASSERT_TRUE(frame);
            ConvertAndCheck(zeros, zeroPictures, ones, onePictures, *frame, output.subtype);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(VideoConverterTest, EveryWidthFrom2To130)
{
    std::vector<std::pair<int, int>> sizes;
    for (int width = 2; width <= 130; ++width) {
        sizes.emplace_back(width, width % 2 == 0 ? 3 : 2);
    }
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P10LE,
                                 AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_NV12, AV_PIX_FMT_P010LE,
                                 AV_PIX_FMT_GRAY8, AV_PIX_FMT_PAL8, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR0,
                                 AV_PIX_FMT_YUVA420P, AV_PIX_FMT_GBRP}) {
        CheckSizes(format, sizes);
    }
}

TEST(VideoConverterTest, EverySourceFormatSwscaleTakes)
{
    const std::vector<std::pair<int, int>> sizes = {{2, 2}, {17, 5}, {23, 3}, {360, 4}, {540, 2}, {641, 3}};
    int formats = 0;
    for (const AVPixFmtDescriptor* d = av_pix_fmt_desc_next(nullptr); d != nullptr; d = av_pix_fmt_desc_next(d)) {
        const AVPixelFormat format = av_pix_fmt_desc_get_id(d);
        if ((d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) != 0 ||
            sws_isSupportedInput(format) == 0) {
            continue;
        }
        ++formats;
        CheckSizes(format, sizes);
    }
    EXPECT_GT(formats, 100);
}

TEST(VideoConverterTest, LargePicture)
{
    CheckSizes(AV_PIX_FMT_YUV420P, {{8192, 4320}, {1080, 1920}});
}

TEST(VideoConverterTest, WidthBeyondTheLayoutFailsLoudly)
{
    VideoConverter converter(OutputFormat(MFVideoFormat_RGB32));
    AVFramePtr frame = MakePicture(AV_PIX_FMT_GRAY8, 70000, 2, 1);
    ASSERT_TRUE(frame);
    std::shared_ptr<MediaBuffer> buffer;
    bool changed = false;
    EXPECT_EQ(converter.Convert(*frame, &buffer, &changed), E_INVALIDARG);
    EXPECT_EQ(buffer, nullptr);
}

} // namespace
