#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "util/MediaTime.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using namespace readertest;

constexpr int64_t kOneSecond = kTicksPerSecond;

struct FormatCase {
    const char* label;
    std::function<std::string()> movie;
    int32_t videoStream;
    GUID videoSubtype;
    uint32_t width;
    uint32_t height;
    int32_t audioStream;
    GUID audioSubtype;
    uint32_t sampleRate;
    uint32_t channels;
};

const FormatCase kFormats[] = {
    {"h264 aac mp4", H264AacMp4, 0, MFVideoFormat_H264, 320, 240, 1, MFAudioFormat_AAC, 48000, 2},
    {"h264 pcm mov", H264PcmMov, 0, MFVideoFormat_H264, 320, 240, 1, MFAudioFormat_PCM, 48000, 2},
    {"mpeg4 mp3 avi", Mpeg4Mp3Avi, 0, MFVideoFormat_MP4V, 320, 240, 1, MFAudioFormat_MP3, 44100, 2},
    {"wmv2 wma2 wmv", Wmv2Wma2Wmv, 0, MFVideoFormat_WMV2, 320, 240, 1, MFAudioFormat_WMAudioV8, 44100, 2},
    {"h263 aac 3gp", H263Aac3gp, 0, MFVideoFormat_H263, 176, 144, 1, MFAudioFormat_AAC, 22050, 1},
    {"vp9 opus webm", Vp9OpusWebm, 0, MFVideoFormat_VP90, 320, 240, 1, MFAudioFormat_Opus, 48000, 2},
    {"odd size", Odd641x359Mp4, 0, MFVideoFormat_H264, 641, 359, -1, GUID_NULL, 0, 0},
    {"audio first", AudioFirstMp4, 1, MFVideoFormat_H264, 320, 240, 0, MFAudioFormat_AAC, 48000, 2},
    {"video only", VideoOnlyMp4, 0, MFVideoFormat_H264, 320, 240, -1, GUID_NULL, 0, 0},
    {"audio only", AudioOnlyM4a, -1, GUID_NULL, 0, 0, 0, MFAudioFormat_AAC, 48000, 2},
    {"mono 44.1 kHz", Mono44kMp4, 0, MFVideoFormat_H264, 320, 240, 1, MFAudioFormat_AAC, 44100, 1},
    {"5.1", Surround51Mp4, 0, MFVideoFormat_H264, 320, 240, 1, MFAudioFormat_AAC, 48000, 6},
};

uint64_t SumOf(const std::vector<double>& values)
{
    uint64_t sum = 0;
    for (double v : values) {
        sum += static_cast<uint64_t>(v);
    }
    return sum;
}

// Every format: native types, output types, and a full read through
// ANY_STREAM that delivers each picture and each sound sample once, in order.
TEST(SourceReaderTest, ReadsEveryFormatCompletelyInOrder)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.label);
        const std::string path = c.movie();
        auto reader = Open(path);
        ASSERT_TRUE(reader);

        int32_t audio = -2;
        int32_t video = -2;
        ASSERT_EQ(FindStreams(reader.get(), &audio, &video), S_OK);
        EXPECT_EQ(video, c.videoStream);
        EXPECT_EQ(audio, c.audioStream);
        std::shared_ptr<MediaType> native;
        EXPECT_EQ(reader->GetNativeMediaType(2, 0, &native), MF_E_INVALIDSTREAMNUMBER);

        if (video >= 0) {
            ASSERT_EQ(reader->GetNativeMediaType(video, 0, &native), S_OK);
            EXPECT_EQ(reader->GetNativeMediaType(video, 1, &native), MF_E_NO_MORE_TYPES);
            GUID subtype = GUID_NULL;
            native->GetGUID(MF_MT_SUBTYPE, &subtype);
            EXPECT_EQ(subtype, c.videoSubtype) << GuidToString(subtype);
            uint32_t width = 0;
            uint32_t height = 0;
            MFGetAttributeSize(*native, MF_MT_FRAME_SIZE, &width, &height);
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
            EXPECT_TRUE(native->HasItem(MF_MT_FRAME_RATE));
            EXPECT_TRUE(native->HasItem(MF_MT_PIXEL_ASPECT_RATIO));
            EXPECT_TRUE(native->HasItem(MF_MT_INTERLACE_MODE));
            if (c.videoSubtype == MFVideoFormat_H264) {
                EXPECT_EQ(MFGetAttributeUINT32(*native, MF_MT_MPEG2_PROFILE, 0),
                          c.width == 641 ? 244u : static_cast<uint32_t>(eAVEncH264VProfile_High));
            }
            ASSERT_EQ(SetOutput(*reader, video, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
        }
        if (audio >= 0) {
            ASSERT_EQ(reader->GetNativeMediaType(audio, 0, &native), S_OK);
            GUID subtype = GUID_NULL;
            native->GetGUID(MF_MT_SUBTYPE, &subtype);
            EXPECT_EQ(subtype, c.audioSubtype) << GuidToString(subtype);
            EXPECT_EQ(MFGetAttributeUINT32(*native, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0), c.sampleRate);
            EXPECT_EQ(MFGetAttributeUINT32(*native, MF_MT_AUDIO_NUM_CHANNELS, 0), c.channels);
            ASSERT_EQ(SetOutput(*reader, audio, MFMediaType_Audio, MFAudioFormat_PCM), S_OK);
            std::shared_ptr<MediaType> pcm;
            ASSERT_EQ(reader->GetCurrentMediaType(audio, &pcm), S_OK);
            EXPECT_EQ(MFGetAttributeUINT32(*pcm, MF_MT_AUDIO_BITS_PER_SAMPLE, 0), 16u);
            EXPECT_EQ(MFGetAttributeUINT32(*pcm, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0), c.sampleRate);
            EXPECT_EQ(MFGetAttributeUINT32(*pcm, MF_MT_AUDIO_NUM_CHANNELS, 0), c.channels);
            EXPECT_EQ(MFGetAttributeUINT32(*pcm, MF_MT_AUDIO_BLOCK_ALIGNMENT, 0), c.channels * 2);
            EXPECT_EQ(MFGetAttributeUINT32(*pcm, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0),
                      c.sampleRate * c.channels * 2);
        }

        const auto reads = ReadAll(*reader, MF_SOURCE_READER_ANY_STREAM, false);
        std::map<uint32_t, int> ends;
        std::map<uint32_t, int64_t> lastTime;
        uint64_t pictures = 0;
        uint64_t soundBytes = 0;
        for (const Read& read : reads) {
            EXPECT_EQ(read.flags & ~(MF_SOURCE_READERF_ENDOFSTREAM), 0u);
            if ((read.flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
                ++ends[read.stream];
                continue;
            }
            EXPECT_EQ(ends[read.stream], 0) << "sample after end of stream";
            if (lastTime.count(read.stream) != 0) {
                EXPECT_GT(read.time, lastTime[read.stream]) << "stream " << read.stream;
            }
            lastTime[read.stream] = read.time;
            EXPECT_GT(read.duration, 0);
            if (static_cast<int32_t>(read.stream) == video) {
                ++pictures;
                // Rows padded to 64 bytes, as FFmpeg's scaler may write them whole.
                const uint32_t pitch = (c.width * 4 + 63) / 64 * 64;
                EXPECT_EQ(read.pitch, static_cast<int32_t>(pitch));
                EXPECT_EQ(read.data.size(), size_t {pitch} * c.height);
            } else {
                soundBytes += read.data.size();
            }
        }
        if (video >= 0) {
            EXPECT_EQ(ends[video], 1);
            const auto frames = Probe(path, "v:0", "frame=best_effort_timestamp_time");
            EXPECT_EQ(pictures, frames.size());
        }
        if (audio >= 0) {
            EXPECT_EQ(ends[audio], 1);
            EXPECT_EQ(soundBytes / (2 * c.channels), SumOf(Probe(path, "a:0", "frame=nb_samples")));
        }
    }
}

TEST(SourceReaderTest, OutputTypesDescribeTheDeliveredPictures)
{
    struct Case {
        const char* label;
        std::function<std::string()> movie;
        GUID subtype;
        uint32_t width;
        uint32_t height;
        int32_t stride;
        uint32_t sampleSize;
        MFRatio aspect;
        uint32_t matrix;
        uint32_t range;
    };
    const Case cases[] = {
        {"rgb32", VideoOnlyMp4, MFVideoFormat_RGB32, 320, 240, 1280, 1280 * 240, {1, 1},
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        {"nv12", VideoOnlyMp4, MFVideoFormat_NV12, 320, 240, 320, 320 * 360, {1, 1},
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        // Rows padded to 64 bytes, as FFmpeg's scaler may write them whole.
        {"odd rgb32", Odd641x359Mp4, MFVideoFormat_RGB32, 641, 359, 2624, 2624 * 359, {1, 1},
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        {"odd nv12", Odd641x359Mp4, MFVideoFormat_NV12, 641, 359, 704, 704 * (359 + 180), {1, 1},
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        {"anamorphic", Anamorphic720x576Mp4, MFVideoFormat_RGB32, 720, 576, 2880, 2880 * 576, {16, 11},
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        {"720 lines untagged", Hd720Mp4, MFVideoFormat_RGB32, 1280, 720, 5120, 5120 * 720, {1, 1},
         MFVideoTransferMatrix_BT709, MFNominalRange_16_235},
        {"tagged bt709", Bt709TaggedMp4, MFVideoFormat_RGB32, 320, 240, 1280, 1280 * 240, {1, 1},
         MFVideoTransferMatrix_BT709, MFNominalRange_16_235},
        {"full range", FullRangeMp4, MFVideoFormat_NV12, 320, 240, 320, 320 * 360, {1, 1},
         MFVideoTransferMatrix_BT601, MFNominalRange_0_255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto reader = Open(c.movie());
        ASSERT_TRUE(reader);
        ASSERT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, MFMediaType_Video, c.subtype), S_OK);
        std::shared_ptr<MediaType> type;
        ASSERT_EQ(reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, &type), S_OK);
        GUID subtype = GUID_NULL;
        type->GetGUID(MF_MT_SUBTYPE, &subtype);
        EXPECT_EQ(subtype, c.subtype);
        uint32_t width = 0;
        uint32_t height = 0;
        MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        int32_t stride = 0;
        EXPECT_EQ(ReadDefaultStride(type.get(), &stride), S_OK);
        EXPECT_EQ(stride, c.stride);
        EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_SAMPLE_SIZE, 0), c.sampleSize);
        MFRatio aspect {};
        ReadPixelAspect(type.get(), &aspect);
        EXPECT_EQ(aspect.Numerator, c.aspect.Numerator);
        EXPECT_EQ(aspect.Denominator, c.aspect.Denominator);
        uint32_t rateNumerator = 0;
        uint32_t rateDenominator = 0;
        EXPECT_EQ(MFGetAttributeRatio(*type, MF_MT_FRAME_RATE, &rateNumerator, &rateDenominator), S_OK);
        EXPECT_EQ(rateNumerator, 25u);
        EXPECT_EQ(rateDenominator, 1u);
        MFVideoArea area {};
        EXPECT_EQ(ReadDisplayArea(type.get(), &area), S_OK);
        EXPECT_EQ(area.Area.cx, static_cast<int32_t>(c.width));
        EXPECT_EQ(area.Area.cy, static_cast<int32_t>(c.height));
        EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_YUV_MATRIX, 0), c.matrix);
        EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_VIDEO_NOMINAL_RANGE, 0), c.range);

        uint32_t flags = 0;
        std::shared_ptr<MediaSample> sample;
        ASSERT_EQ(reader->ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, nullptr, &flags, nullptr, &sample),
                  S_OK);
        // The first picture agrees with the type announced before it.
        EXPECT_EQ(flags, 0u);
        ASSERT_TRUE(sample);
        std::shared_ptr<MediaBuffer> buffer;
        ASSERT_EQ(sample->GetBufferByIndex(0, &buffer), S_OK);
        EXPECT_EQ(buffer->GetPitch(), c.stride);
        EXPECT_EQ(buffer->GetCurrentLength(), c.sampleSize);
    }
}

TEST(SourceReaderTest, RefusesOutputTypesItCannotMake)
{
    auto reader = Open(H264AacMp4());
    ASSERT_TRUE(reader);
    EXPECT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_YUY2), MF_E_INVALIDMEDIATYPE);
    EXPECT_EQ(SetOutput(*reader, 0, MFMediaType_Audio, MFAudioFormat_PCM), MF_E_INVALIDMEDIATYPE);
    EXPECT_EQ(SetOutput(*reader, 1, MFMediaType_Audio, MFAudioFormat_Float), MF_E_INVALIDMEDIATYPE);
    EXPECT_EQ(SetOutput(*reader, 5, MFMediaType_Video, MFVideoFormat_RGB32), MF_E_INVALIDSTREAMNUMBER);
    // Until an output type is set the current type is the native one.
    std::shared_ptr<MediaType> current;
    ASSERT_EQ(reader->GetCurrentMediaType(0, &current), S_OK);
    GUID subtype = GUID_NULL;
    current->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(subtype, MFVideoFormat_H264);
}

TEST(SourceReaderTest, OneStreamAtATimeThenTheOtherLosesNothing)
{
    const std::string path = H264AacMp4();
    auto reader = Open(path);
    ASSERT_TRUE(reader);
    ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_NV12), S_OK);
    ASSERT_EQ(SetOutput(*reader, 1, MFMediaType_Audio, MFAudioFormat_PCM), S_OK);
    const auto pictures = ReadAll(*reader, 0, false);
    ASSERT_EQ(pictures.size(), 51u); // 50 pictures and the end
    EXPECT_EQ(pictures.back().flags, MF_SOURCE_READERF_ENDOFSTREAM);
    EXPECT_EQ(pictures.front().time, 0);
    EXPECT_EQ(pictures[1].time, kOneSecond / 25);
    EXPECT_EQ(pictures.front().duration, kOneSecond / 25);

    const auto sound = ReadAll(*reader, 1, false);
    uint64_t bytes = 0;
    for (const Read& read : sound) {
        EXPECT_EQ(read.stream, 1u);
        bytes += read.data.size();
    }
    EXPECT_EQ(bytes / 4, SumOf(Probe(path, "a:0", "frame=nb_samples")));

    // An ended stream keeps answering end of stream; so does ANY_STREAM.
    for (uint32_t stream : {0u, MF_SOURCE_READER_ANY_STREAM}) {
        uint32_t flags = 0;
        std::shared_ptr<MediaSample> sample;
        EXPECT_EQ(reader->ReadSample(stream, 0, nullptr, &flags, nullptr, &sample), S_OK);
        EXPECT_EQ(flags, MF_SOURCE_READERF_ENDOFSTREAM);
        EXPECT_EQ(sample, nullptr);
    }
}

TEST(SourceReaderTest, RewindGivesTheFirstFramesAgain)
{
    auto reader = Open(H264AacMp4());
    ASSERT_TRUE(reader);
    ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
    ASSERT_EQ(SetOutput(*reader, 1, MFMediaType_Audio, MFAudioFormat_PCM), S_OK);
    const auto first = ReadAll(*reader, MF_SOURCE_READER_ANY_STREAM, true, 6);
    for (int rewind = 0; rewind < 2; ++rewind) {
        ASSERT_EQ(reader->SetCurrentPosition(0), S_OK);
        const auto again = ReadAll(*reader, MF_SOURCE_READER_ANY_STREAM, true, 6);
        ASSERT_EQ(again.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(again[i].stream, first[i].stream) << i;
            EXPECT_EQ(again[i].time, first[i].time) << i;
            EXPECT_TRUE(again[i].data == first[i].data) << i << " stream " << first[i].stream << " sizes " << first[i].data.size() << " " << again[i].data.size();
        }
        // Past the end, too.
        ReadAll(*reader, MF_SOURCE_READER_ANY_STREAM, false);
    }
}

TEST(SourceReaderTest, DeselectedStreamsAreNotDelivered)
{
    auto reader = Open(H264AacMp4());
    ASSERT_TRUE(reader);
    ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
    ASSERT_EQ(reader->SetStreamSelection(1, false), S_OK);
    bool selected = true;
    ASSERT_EQ(reader->GetStreamSelection(1, &selected), S_OK);
    EXPECT_FALSE(selected);
    uint32_t flags = 0;
    std::shared_ptr<MediaSample> sample;
    EXPECT_EQ(reader->ReadSample(1, 0, nullptr, &flags, nullptr, &sample), MF_E_INVALIDREQUEST);
    const auto reads = ReadAll(*reader, MF_SOURCE_READER_ANY_STREAM, false);
    EXPECT_EQ(reads.size(), 51u);
    for (const Read& read : reads) {
        EXPECT_EQ(read.stream, 0u);
    }
    ASSERT_EQ(reader->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, false), S_OK);
    EXPECT_EQ(reader->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, nullptr, &flags, nullptr, &sample),
              MF_E_INVALIDREQUEST);
}

TEST(SourceReaderTest, CompressedSamplesUntilAnOutputTypeIsSet)
{
    const std::string path = VideoOnlyMp4();
    auto reader = Open(path);
    ASSERT_TRUE(reader);
    const auto reads = ReadAll(*reader, 0);
    const auto sizes = Probe(path, "v:0", "packet=size");
    ASSERT_EQ(reads.size(), sizes.size() + 1);
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(reads[i].data.size(), static_cast<size_t>(sizes[i])) << i;
    }
}

TEST(SourceReaderTest, DurationAgreesWithFfprobe)
{
    for (const auto& movie : {H264AacMp4, Mpeg4Mp3Avi, Wmv2Wma2Wmv, Vp9OpusWebm, AudioOnlyM4a}) {
        const std::string path = movie();
        auto reader = Open(path);
        ASSERT_TRUE(reader);
        int64_t duration = 0;
        ASSERT_EQ(GetDuration(reader.get(), &duration), S_OK) << path;
        const auto probed = Probe(path, "", "format=duration");
        ASSERT_EQ(probed.size(), 1u);
        EXPECT_NEAR(static_cast<double>(duration), probed[0] * kOneSecond, kOneSecond / 25) << path;
    }
}

TEST(SourceReaderTest, ReportsANewPictureSizeWithTheFirstSampleThatHasIt)
{
    auto reader = Open(SizeChangeTs());
    ASSERT_TRUE(reader);
    ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
    int changes = 0;
    size_t pictures = 0;
    for (;;) {
        uint32_t flags = 0;
        std::shared_ptr<MediaSample> sample;
        ASSERT_EQ(reader->ReadSample(0, 0, nullptr, &flags, nullptr, &sample), S_OK);
        if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            break;
        }
        ASSERT_TRUE(sample);
        ++pictures;
        std::shared_ptr<MediaType> type;
        ASSERT_EQ(reader->GetCurrentMediaType(0, &type), S_OK);
        uint32_t width = 0;
        uint32_t height = 0;
        MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height);
        if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
            ++changes;
            EXPECT_EQ(width, 160u);
            EXPECT_EQ(height, 120u);
        }
        uint32_t length = 0;
        sample->GetTotalLength(&length);
        EXPECT_EQ(length, width * 4 * height);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pictures, Probe(SizeChangeTs(), "v:0", "frame=width").size());
}

TEST(SourceReaderTest, NamesThatLookLikeUrlsAreLocalFiles)
{
    testsupport::TempDir dir;
    for (const char* name : {"a:b.mp4", "http:example.mp4", "file:x.mp4", "space and \xC3\xBC.mp4"}) {
        const std::string path = dir.File(name);
        std::filesystem::copy_file(VideoOnlyMp4(), path);
        auto reader = Open(path);
        EXPECT_TRUE(reader) << name;
        // The same names relative to the working folder.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        EXPECT_TRUE(Open(name)) << name;
        std::filesystem::current_path(previous);
    }
}

} // namespace
