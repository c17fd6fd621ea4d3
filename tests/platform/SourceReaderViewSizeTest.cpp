// Pictures asked for at a view's size: made smaller in the reader's one
// conversion (HDR ones tone-mapped at that size), the same picture as the
// whole one at fewer pixels, and a new view size taking effect from the next
// read on.

#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"
#include "platform/media/VideoConverter.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace readertest;

constexpr uint32_t kVideo = MF_SOURCE_READER_FIRST_VIDEO_STREAM;

// A 10-bit 4:2:0 HLG movie as phones record them.
std::string HlgMovie()
{
    return testsupport::Fixture("hlg_10bit_1280x720.mp4",
                                "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.2 -vf format=yuv420p10le"
                                " -c:v libx264 -preset ultrafast -color_primaries bt2020 -color_trc arib-std-b67"
                                " -colorspace bt2020nc");
}

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0;
    Read read;
};

// The next picture and the size the current type gives it.
Picture Next(SourceReader& reader)
{
    Picture picture;
    auto reads = ReadAll(reader, kVideo, true, 1);
    EXPECT_EQ(reads.size(), 1u);
    if (reads.empty()) {
        return picture;
    }
    picture.read = reads.front();
    picture.flags = picture.read.flags;
    std::shared_ptr<MediaType> type;
    EXPECT_EQ(reader.GetCurrentMediaType(kVideo, &type), S_OK);
    MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &picture.width, &picture.height);
    return picture;
}

// The mean of each plane's values (NV12: Y, then U and V together; RGB32: B, G,
// R) over each quarter of the picture: where the picture's parts are and
// their colour, whatever its size.
std::vector<double> QuarterMeans(const Picture& p, bool nv12)
{
    std::vector<double> means;
    const auto pitch = static_cast<size_t>(p.read.pitch);
    const auto& data = p.read.data;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const uint32_t x0 = quarter % 2 == 0 ? 0 : p.width / 2;
        const uint32_t y0 = quarter < 2 ? 0 : p.height / 2;
        const uint32_t x1 = quarter % 2 == 0 ? p.width / 2 : p.width;
        const uint32_t y1 = quarter < 2 ? p.height / 2 : p.height;
        const int channels = nv12 ? 2 : 3;
        for (int channel = 0; channel < channels; ++channel) {
            double sum = 0;
            size_t count = 0;
            for (uint32_t y = y0; y < y1; ++y) {
                for (uint32_t x = x0; x < x1; ++x) {
                    size_t at = 0;
                    if (!nv12) {
                        at = y * pitch + x * 4 + static_cast<size_t>(channel);
                    } else if (channel == 0) {
                        at = y * pitch + x;
                    } else {
                        at = (p.height + y / 2) * pitch + x / 2 * 2 + x % 2;
                    }
                    sum += data.at(at);
                    ++count;
                }
            }
            means.push_back(sum / static_cast<double>(count));
        }
    }
    return means;
}

struct Case {
    const char* label;
    std::function<std::string()> movie;
    uint32_t width, height;
    bool hdr;
};

TEST(SourceReaderViewSizeTest, PicturesComeAtTheViewsSizeAsTheWholePictureShrunk)
{
    const Case cases[] = {
        {"8-bit 720p", Hd720Mp4, 1280, 720, false},
        {"8-bit odd 4:4:4", Odd641x359Mp4, 641, 359, false},
        {"10-bit HLG", HlgMovie, 1280, 720, true},
    };
    for (const Case& c : cases) {
        for (const GUID& subtype : {MFVideoFormat_NV12, MFVideoFormat_RGB32}) {
            const bool nv12 = subtype == MFVideoFormat_NV12;
            SCOPED_TRACE(std::string(c.label) + (nv12 ? " nv12" : " rgb32"));
            const std::string path = c.movie();
            ASSERT_FALSE(path.empty());
            auto whole = Open(path);
            auto viewed = Open(path);
            ASSERT_TRUE(whole && viewed);
            ASSERT_EQ(SetOutput(*whole, kVideo, MFMediaType_Video, subtype), S_OK);
            ASSERT_EQ(SetOutput(*viewed, kVideo, MFMediaType_Video, subtype), S_OK);

            // Each read takes the view size set before it.
            const struct {
                uint32_t viewWidth, viewHeight;
            } views[] = {{100, 60}, {150, 150}, {0, 0}};
            for (const auto& view : views) {
                ASSERT_EQ(viewed->SetVideoViewSize(kVideo, view.viewWidth, view.viewHeight), S_OK);
                const Picture expected = Next(*whole);
                const Picture shrunk = Next(*viewed);
                uint32_t width = 0;
                uint32_t height = 0;
                VideoConverter::FitSize(c.width, c.height, view.viewWidth, view.viewHeight, &width, &height);
                ASSERT_EQ(shrunk.width, width) << view.viewWidth << "x" << view.viewHeight;
                ASSERT_EQ(shrunk.height, height) << view.viewWidth << "x" << view.viewHeight;
                EXPECT_NE(shrunk.flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED, 0u)
                    << "a new size is reported with its first picture";
                // The picture itself keeps its own size and shape.
                std::shared_ptr<MediaType> picture;
                ASSERT_EQ(viewed->GetPictureType(kVideo, &picture), S_OK);
                uint32_t pictureWidth = 0;
                uint32_t pictureHeight = 0;
                MFGetAttributeSize(*picture, MF_MT_FRAME_SIZE, &pictureWidth, &pictureHeight);
                EXPECT_EQ(pictureWidth, c.width);
                EXPECT_EQ(pictureHeight, c.height);

                // An HDR picture is made smaller in its own curve, before the
                // tone-map: fine detail comes a little darker, held to what the
                // save's tone-map is held to.
                const auto wholeMeans = QuarterMeans(expected, nv12);
                const auto shrunkMeans = QuarterMeans(shrunk, nv12);
                for (size_t i = 0; i < wholeMeans.size(); ++i) {
                    EXPECT_NEAR(shrunkMeans[i], wholeMeans[i], c.hdr ? std::max(4.0, wholeMeans[i] * 0.12) : 4.0)
                        << "quarter " << i / (nv12 ? 2 : 3);
                }
            }
        }
    }
}

// The table of fits: pictures shrink only when they are at least twice what
// the view needs, by one factor (the shape stays), to even sides that still
// cover the view.
TEST(SourceReaderViewSizeTest, OnlyPicturesMuchLargerThanTheViewShrink)
{
    struct FitCase {
        uint32_t frameWidth, frameHeight, viewWidth, viewHeight, width, height;
    };
    const FitCase cases[] = {
        {3840, 2160, 281, 281, 500, 282},   // wide: the height meets the view
        {2160, 3840, 281, 281, 282, 500},   // tall: the width does
        {3840, 2160, 341, 311, 554, 312},   // 552.9 × 311 rounded up to even
        {3841, 2161, 281, 281, 500, 282},   // odd sides
        {1920, 1080, 1000, 500, 1920, 1080}, // less than twice the view: as it is
        {640, 360, 320, 180, 320, 180},     // exactly twice
        {3840, 2160, 0, 0, 3840, 2160},     // view not known
        {16400, 400, 281, 281, 16400, 400}, // a side nearer than twice the view keeps all
    };
    for (const FitCase& c : cases) {
        uint32_t width = 0;
        uint32_t height = 0;
        VideoConverter::FitSize(c.frameWidth, c.frameHeight, c.viewWidth, c.viewHeight, &width, &height);
        EXPECT_EQ(width, c.width) << c.frameWidth << "x" << c.frameHeight << " in " << c.viewWidth << "x"
                                  << c.viewHeight;
        EXPECT_EQ(height, c.height) << c.frameWidth << "x" << c.frameHeight << " in " << c.viewWidth << "x"
                                    << c.viewHeight;
    }
}

} // namespace
