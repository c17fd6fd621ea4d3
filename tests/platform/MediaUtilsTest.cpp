/*
 * Exercises the media helpers in two ways: against real movie files opened through readertest, and
 * against MediaType attribute sets filled by hand. The helpers cover stream choice, display area,
 * pixel aspect, default stride, sample copying, duration and the tick clock. Each test builds its
 * input, calls one helper and checks the returned HRESULT. It also checks what reached the
 * out-parameters, using sentinels such as -7 and 99 to prove that a failing call leaves them
 * untouched. Null arguments are tried one at a time and must give E_POINTER.
 */
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"
#include "util/Utils.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/SoundTrackMovies.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// Packs an offset and size into an MFVideoArea and stores its raw bytes under key, which is the
// blob form ReadDisplayArea reads apertures from. The fract parts stay zero from
// value-initialisation, so only whole-pixel offsets are set.
void SetArea(MediaType& type, const GUID& key, int16_t x, int16_t y, int32_t width, int32_t height)
{
    MFVideoArea area {};
    area.OffsetX.value = x;
    area.OffsetY.value = y;
    area.Area = SIZE {width, height};
    type.SetBlob(key, &area, sizeof(area));
}

TEST(MediaUtilsTest, FindStreamsTakesTheFirstOfEachKindAndDeselectsTheRest)
{
    auto reader = readertest::Open(readertest::FourStreamsMkv());
    ASSERT_TRUE(reader);
    // Every stream is turned on first, so the check below shows that FindStreams itself deselects
    // the streams it does not choose.
    ASSERT_EQ(reader->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, true), S_OK);
    int32_t audio = 0;
    int32_t video = 0;
    ASSERT_EQ(FindStreams(reader.get(), &audio, &video), S_OK);
    EXPECT_EQ(audio, 0);
    EXPECT_EQ(video, 1);
    // Only the chosen sound (0) and picture (1) streams stay selected; the other two of the four
    // are turned off.
    const bool expected[] = {true, true, false, false};
    for (uint32_t i = 0; i < 4; ++i) {
        bool selected = false;
        ASSERT_EQ(reader->GetStreamSelection(i, &selected), S_OK);
        EXPECT_EQ(selected, expected[i]) << "stream " << i;
    }

    auto silent = readertest::Open(readertest::VideoOnlyMp4());
    ASSERT_TRUE(silent);
    ASSERT_EQ(FindStreams(silent.get(), &audio, &video), S_OK);
    // -1 marks a kind the movie lacks; the video index is still found.
    EXPECT_EQ(audio, -1);
    EXPECT_EQ(video, 0);

    // Cover art is a picture, not the movie's video.
    const std::string withCover = testsupport::Fixture(
        "sound_with_cover_art.m4a",
        "-f lavfi -i sine=sample_rate=48000:duration=1 -f lavfi -i color=red:size=64x64:duration=0.04"
        " -map 0:a -map 1:v -frames:v 1 -c:a aac -c:v png -disposition:v:0 attached_pic");
    auto song = readertest::Open(withCover);
    ASSERT_TRUE(song);
    std::shared_ptr<MediaType> cover;
    // The fixture is first confirmed to expose stream 1 as an image. That way the -1 below shows
    // FindStreams passing over an image stream, not a stream that was never there.
    ASSERT_EQ(song->GetNativeMediaType(1, 0, &cover), S_OK);
    GUID major = GUID_NULL;
    cover->GetMajorType(&major);
    EXPECT_EQ(major, MFMediaType_Image);
    ASSERT_EQ(FindStreams(song.get(), &audio, &video), S_OK);
    EXPECT_EQ(audio, 0);
    EXPECT_EQ(video, -1);

    // The reader and each out pointer are tried as null separately.
    EXPECT_EQ(FindStreams(nullptr, &audio, &video), E_POINTER);
    EXPECT_EQ(FindStreams(silent.get(), nullptr, &video), E_POINTER);
    EXPECT_EQ(FindStreams(silent.get(), &audio, nullptr), E_POINTER);
}

// A sound track that does not decode is passed over for the next that does;
// with none left the movie counts as silent, and the tracks left out are counted.
TEST(MediaUtilsTest, FindStreamsTakesTheFirstSoundThatDecodes)
{
    // audio is the expected stream index, or -1 for none; leftOut is the number of sound tracks
    // FindStreams reports as passed over.
    struct Case {
        const char* name;
        std::string path;
        int32_t audio;
        uint32_t leftOut;
    };
    // For example, in "first of two unknown" stream 1 does not decode, so stream 2 is taken and
    // one track counts as left out.
    const Case cases[] = {
        {"first of two unknown", testsupport::UnknownFirstOfTwoSoundTracksMkv(), 2, 1},
        {"unknown format", testsupport::UnknownSoundFormatMp4(), -1, 1},
        {"no packets", testsupport::EmptySoundTrackTs(), -1, 1},
        {"sound that decodes", readertest::H264AacMp4(), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = readertest::Open(c.path);
        ASSERT_TRUE(reader);
        int32_t audio = 0;
        int32_t video = 0;
        // 99 is not a valid answer in any case, so a call that never writes leftOut fails even
        // where 0 is expected.
        uint32_t leftOut = 99;
        ASSERT_EQ(FindStreams(reader.get(), &audio, &video, &leftOut), S_OK);
        EXPECT_EQ(video, 0);
        EXPECT_EQ(audio, c.audio);
        EXPECT_EQ(leftOut, c.leftOut);
        bool selected = true;
        // Stream 1 stays selected only when it is the chosen sound; in the other cases it is a
        // track that does not decode and must be turned off.
        ASSERT_EQ(reader->GetStreamSelection(1, &selected), S_OK);
        EXPECT_EQ(selected, c.audio == 1);
        // Every picture is still read, from the first.
        ASSERT_EQ(readertest::SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
        const auto pictures = readertest::ReadAll(*reader, 0, false);
        ASSERT_FALSE(pictures.empty());
        // Times are in 100 ns units, so 400'000 is 40 ms.
        EXPECT_LT(pictures.front().time, 400'000) << "within a picture of the start";
        EXPECT_EQ(pictures.size(), 51u) << "50 pictures and the end";
    }
}

// The area is taken from the first source present. The pan-scan aperture counts only when
// MF_MT_PAN_SCAN_ENABLED is non-zero; after it come the minimum display aperture, the geometric
// aperture, and finally the frame size placed at offset 0,0.
TEST(MediaUtilsTest, DisplayAreaComesFromTheFirstApertureThere)
{
    struct Case {
        const char* label;
        std::function<void(MediaType&)> fill;
        HRESULT result;
        int32_t x;
        int32_t width;
    };
    const Case cases[] = {
        {"pan and scan",
         [](MediaType& t) {
             t.SetUINT32(MF_MT_PAN_SCAN_ENABLED, 1);
             // With pan-scan on and both apertures stored, the pan-scan one (x 1, width 100) wins
             // over the minimum display one.
             SetArea(t, MF_MT_PAN_SCAN_APERTURE, 1, 0, 100, 50);
             SetArea(t, MF_MT_MINIMUM_DISPLAY_APERTURE, 2, 0, 200, 50);
         },
         S_OK, 1, 100},
        {"pan and scan enabled without its aperture",
         [](MediaType& t) {
             t.SetUINT32(MF_MT_PAN_SCAN_ENABLED, 1);
             // The flag alone is not enough: with no pan-scan aperture, the minimum display
             // aperture (x 2, width 200) comes before the geometric one.
             SetArea(t, MF_MT_MINIMUM_DISPLAY_APERTURE, 2, 0, 200, 50);
             SetArea(t, MF_MT_GEOMETRIC_APERTURE, 3, 0, 300, 50);
         },
         S_OK, 2, 200},
        {"pan and scan disabled",
         [](MediaType& t) {
             // With the flag at 0 the pan-scan aperture is ignored even though stored, and with no
             // minimum display aperture the geometric one (x 3, width 300) is used.
             t.SetUINT32(MF_MT_PAN_SCAN_ENABLED, 0);
             SetArea(t, MF_MT_PAN_SCAN_APERTURE, 1, 0, 100, 50);
             SetArea(t, MF_MT_GEOMETRIC_APERTURE, 3, 0, 300, 50);
         },
         S_OK, 3, 300},
        {"frame size only", [](MediaType& t) { MFSetAttributeSize(t, MF_MT_FRAME_SIZE, 720, 480); }, S_OK, 0, 720},
        {"nothing", [](MediaType&) {}, MF_E_ATTRIBUTENOTFOUND, -7, -7},
        {"aperture of the wrong size is not skipped",
         [](MediaType& t) {
             // An 8-byte blob is not an MFVideoArea. The call fails with E_INVALIDARG instead of
             // falling through to the frame size, so the sentinels stay at -7.
             const uint8_t eight[8] = {};
             t.SetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, eight, sizeof(eight));
             MFSetAttributeSize(t, MF_MT_FRAME_SIZE, 720, 480);
         },
         E_INVALIDARG, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MediaType type;
        c.fill(type);
        MFVideoArea area {};
        // The -7 sentinels show which fields a failing call leaves alone.
        area.OffsetX.value = -7;
        area.Area.cx = -7;
        EXPECT_EQ(ReadDisplayArea(&type, &area), c.result);
        EXPECT_EQ(area.OffsetX.value, c.x);
        EXPECT_EQ(area.Area.cx, c.width);
        // Only the frame-size fallback is checked in full: a 720 by 480 area at a whole-pixel
        // origin.
        if (c.width == 720) {
            EXPECT_EQ(area.Area.cy, 480);
            EXPECT_EQ(area.OffsetY.value, 0);
            EXPECT_EQ(area.OffsetX.fract, 0);
        }
    }
    MFVideoArea area {};
    EXPECT_EQ(ReadDisplayArea(nullptr, &area), E_POINTER);
}

TEST(MediaUtilsTest, RectanglesFromAreasAndPixelAspect)
{
    MFVideoArea area {};
    // fract counts 1/65536 of a pixel, so these offsets are 8.5 and almost 3. The rectangle keeps
    // only the whole parts: left 8, top 2, right 8+720 and bottom 2+576.
    area.OffsetX = MFOffset {32768, 8};
    area.OffsetY = MFOffset {65535, 2};
    area.Area = SIZE {720, 576};
    const RECT rect = DisplayAreaToRect(area);
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 728);
    EXPECT_EQ(rect.bottom, 578);

    struct Case {
        MFRatio ratio;
        int32_t width;
        int32_t height;
    };
    // The input is 720 by 576. A ratio above 1 widens it, so 16:11 gives 720*16/11 = 1047.27,
    // which becomes 1047. A ratio below 1 heightens it instead, so 8:9 gives 576*9/8 = 648. 40:33
    // gives 872.7, which becomes 873, so the result is rounded to the nearest pixel. 0:0 is
    // treated as square.
    const Case cases[] = {
        {{16, 11}, 1047, 576}, {{8, 9}, 720, 648}, {{1, 1}, 720, 576}, {{0, 0}, 720, 576}, {{40, 33}, 873, 576},
    };
    for (const Case& c : cases) {
        // The input's offset 10,20 is dropped; the result always starts at the origin.
        const RECT stretched = ApplyPixelAspect(RECT {10, 20, 730, 596}, c.ratio);
        EXPECT_EQ(stretched.left, 0);
        EXPECT_EQ(stretched.top, 0);
        EXPECT_EQ(stretched.right, c.width) << c.ratio.Numerator << ":" << c.ratio.Denominator;
        EXPECT_EQ(stretched.bottom, c.height) << c.ratio.Numerator << ":" << c.ratio.Denominator;
    }

    MediaType type;
    MFRatio ratio {7, 7};
    // With no MF_MT_PIXEL_ASPECT_RATIO the ratio becomes 1:1, overwriting 7:7; the return value is
    // not checked.
    ReadPixelAspect(&type, &ratio);
    EXPECT_EQ(ratio.Numerator, 1u);
    EXPECT_EQ(ratio.Denominator, 1u);
    MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 16, 11);
    ReadPixelAspect(&type, &ratio);
    EXPECT_EQ(ratio.Numerator, 16u);
    EXPECT_EQ(ratio.Denominator, 11u);
}

TEST(MediaUtilsTest, DefaultStrideFromTheTypeOrItsFormat)
{
    struct Case {
        const char* label;
        std::function<void(MediaType&)> fill;
        HRESULT result;
        int32_t stride;
    };
    // Builds a fill for an uncompressed subtype at the given width. The height of 480 does not
    // enter the stride.
    const auto picture = [](const GUID& subtype, uint32_t width) {
        return [subtype, width](MediaType& t) {
            t.SetGUID(MF_MT_SUBTYPE, subtype);
            MFSetAttributeSize(t, MF_MT_FRAME_SIZE, width, 480);
        };
    };
    // A stored stride is read as signed, so a bottom-up -2560 survives. Otherwise the stride comes
    // from subtype and width: RGB32 uses 4 bytes a pixel (640*4 = 2560), NV12's first plane 1
    // (640), and YUY2 2 (1280). RGB24 needs 641*3 = 1923, rounded up to the next multiple of 4,
    // which is 1924. A compressed subtype has no stride.
    const Case cases[] = {
        {"stored, bottom-up", [](MediaType& t) { t.SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(-2560)); },
         S_OK, -2560},
        {"rgb32", picture(MFVideoFormat_RGB32, 640), S_OK, 2560},
        {"nv12", picture(MFVideoFormat_NV12, 640), S_OK, 640},
        {"yuy2", picture(MFVideoFormat_YUY2, 640), S_OK, 1280},
        {"rgb24 rows are whole words", picture(MFVideoFormat_RGB24, 641), S_OK, 1924},
        {"compressed", picture(MFVideoFormat_H264, 640), MF_E_INVALIDMEDIATYPE, 99},
        {"no subtype", [](MediaType& t) { MFSetAttributeSize(t, MF_MT_FRAME_SIZE, 640, 480); },
         MF_E_ATTRIBUTENOTFOUND, 99},
        {"no size", [](MediaType& t) { t.SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32); }, MF_E_ATTRIBUTENOTFOUND, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MediaType type;
        c.fill(type);
        // 99 shows that a failing call writes nothing.
        int32_t stride = 99;
        EXPECT_EQ(ReadDefaultStride(&type, &stride), c.result);
        EXPECT_EQ(stride, c.stride);
        // The computed stride is not written back.
        EXPECT_EQ(type.HasItem(MF_MT_DEFAULT_STRIDE), c.stride == -2560);
    }
    int32_t stride = 0;
    EXPECT_EQ(ReadDefaultStride(nullptr, &stride), E_POINTER);
}

TEST(MediaUtilsTest, SampleLikeCarriesTimingButNoBuffers)
{
    std::shared_ptr<MediaSample> source;
    ASSERT_EQ(MFCreateSample(&source), S_OK);
    source->SetSampleTime(1234567);
    source->SetSampleDuration(400000);
    source->SetSampleFlags(5);
    std::shared_ptr<MediaBuffer> buffer;
    ASSERT_EQ(MFCreateMemoryBuffer(16, &buffer), S_OK);
    // A buffer is attached so the copy's buffer count of 0 shows buffers are not carried over.
    source->AddBuffer(buffer);

    std::shared_ptr<MediaSample> copy;
    ASSERT_EQ(CreateSampleLike(source.get(), &copy), S_OK);
    ASSERT_TRUE(copy);
    int64_t time = 0;
    int64_t duration = 0;
    uint32_t flags = 0;
    // The count starts at 9 so that a reading of 0 shows it was written; the flag and buffer-count
    // calls' results are not checked.
    uint32_t buffers = 9;
    EXPECT_EQ(copy->GetSampleTime(&time), S_OK);
    EXPECT_EQ(copy->GetSampleDuration(&duration), S_OK);
    copy->GetSampleFlags(&flags);
    copy->GetBufferCount(&buffers);
    EXPECT_EQ(time, 1234567);
    EXPECT_EQ(duration, 400000);
    EXPECT_EQ(flags, 5u);
    EXPECT_EQ(buffers, 0u);

    // A source without a duration: the failure comes back and nothing is handed out.
    std::shared_ptr<MediaSample> untimed;
    ASSERT_EQ(MFCreateSample(&untimed), S_OK);
    std::shared_ptr<MediaSample> none;
    EXPECT_EQ(CreateSampleLike(untimed.get(), &none), MF_E_NO_SAMPLE_DURATION);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CreateSampleLike(nullptr, &none), E_POINTER);
    EXPECT_EQ(CreateSampleLike(source.get(), nullptr), E_POINTER);
}

TEST(MediaUtilsTest, DurationOfAMovieAndMissingArguments)
{
    auto reader = readertest::Open(readertest::VideoOnlyMp4());
    ASSERT_TRUE(reader);
    int64_t duration = 0;
    ASSERT_EQ(GetDuration(reader.get(), &duration), S_OK);
    // Durations are in 100 ns units, so 10,000,000 is one second.
    EXPECT_EQ(duration, 10000000); // 25 pictures of 40 ms
    EXPECT_EQ(GetDuration(nullptr, &duration), E_POINTER);
    EXPECT_EQ(GetDuration(reader.get(), nullptr), E_POINTER);
}

TEST(MediaUtilsTest, TickCountIsAMonotonicMillisecondClock)
{
    const uint64_t first = QueryTickCount();
    EXPECT_GT(first, 0u);
    // The sleep sets a lower bound of 30 on the difference between two readings; apart from being
    // positive, the absolute value of a reading is not checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t second = QueryTickCount();
    EXPECT_GE(second - first, 30u);
    EXPECT_LT(second - first, 60000u); // milliseconds, not a finer unit
}

} // namespace
