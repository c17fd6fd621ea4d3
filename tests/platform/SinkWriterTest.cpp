/*
 * Tests SinkWriter end to end. WriteMovie creates a writer, adds an H.264 stream (and optionally
 * AAC) with RGB32 and PCM inputs, begins writing, feeds solid frames and tone chunks, and
 * finalises. The results are then checked with ffprobe, or with ffmpeg's raw frame output. Every
 * writer follows the order AddStream, SetInputMediaType, BeginWriting, WriteSample, Finalize.
 * Further tests cover what is left in the folder on abandon or failure, replacing an existing
 * file, refused paths, a registered H.264 encoder factory and VideoStreamWriter::PlanInput's
 * crop-or-scale plan.
 */
#include "platform/media/SinkWriter.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/VideoStreamWriter.h"
#include "tests/support/TestSupport.h"
#include "transcode/H264ClassFactory.h"
#include "platform/media/EncoderRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// Times are in 100 ns units, so frame i starts at i·400000 and frame 25 starts at 10,000,000,
// which is 1 s.
constexpr int64_t kFrameTicks = 400000; // 25 frames per second

// The input size is the RGB32 frames fed in, and width and height are the encoded size. matrix and
// range go on the input type, and a negative profile leaves the profile unset.
struct VideoShape {
    uint32_t inputWidth = 320;
    uint32_t inputHeight = 240;
    uint32_t width = 320;
    uint32_t height = 240;
    uint32_t matrix = MFVideoTransferMatrix_BT709;
    uint32_t range = MFNominalRange_16_235;
    int profile = -1;
};

std::shared_ptr<MediaType> VideoOutputType(const VideoShape& shape)
{
    std::shared_ptr<MediaType> type;
    MFCreateMediaType(&type);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
    type->SetUINT32(MF_MT_AVG_BITRATE, 2000000);
    type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    MFSetAttributeSize(*type, MF_MT_FRAME_SIZE, shape.width, shape.height);
    MFSetAttributeRatio(*type, MF_MT_FRAME_RATE, 25, 1);
    MFSetAttributeRatio(*type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    // The profile attribute is set only when a profile was asked for.
    if (shape.profile >= 0) {
        type->SetUINT32(MF_MT_MPEG2_PROFILE, static_cast<uint32_t>(shape.profile));
    }
    return type;
}

std::shared_ptr<MediaType> VideoInputType(const VideoShape& shape)
{
    std::shared_ptr<MediaType> type;
    MFCreateMediaType(&type);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    MFSetAttributeSize(*type, MF_MT_FRAME_SIZE, shape.inputWidth, shape.inputHeight);
    // A positive stride of width·4 describes top-down rows with no padding.
    type->SetUINT32(MF_MT_DEFAULT_STRIDE, shape.inputWidth * 4);
    type->SetUINT32(MF_MT_YUV_MATRIX, shape.matrix);
    type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, shape.range);
    return type;
}

std::shared_ptr<MediaType> AudioType(bool encoded)
{
    std::shared_ptr<MediaType> type;
    MFCreateMediaType(&type);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type->SetGUID(MF_MT_SUBTYPE, encoded ? MFAudioFormat_AAC : MFAudioFormat_PCM);
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
    type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
    // AAC asks for 20000 bytes/s, which is 160 kbit/s. PCM is 48000 samples × 2 channels × 2 bytes
    // = 192000.
    type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, encoded ? 20000 : 192000);
    return type;
}

// One solid BGRX frame.
std::shared_ptr<MediaSample> SolidFrame(uint32_t width, uint32_t height, uint8_t r, uint8_t g,
                                        uint8_t b, int64_t time)
{
    std::shared_ptr<MediaBuffer> buffer;
    MFCreateMemoryBuffer(width * height * 4, &buffer);
    buffer->SetCurrentLength(width * height * 4);
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    for (uint32_t p = 0; p < width * height; ++p) {
        // Bytes are in B, G, R, X order, with X set to 0xFF.
        data[p * 4] = b;
        data[p * 4 + 1] = g;
        data[p * 4 + 2] = r;
        data[p * 4 + 3] = 0xFF;
    }
    buffer->Unlock();
    std::shared_ptr<MediaSample> sample;
    MFCreateSample(&sample);
    sample->AddBuffer(buffer);
    sample->SetSampleTime(time);
    sample->SetSampleDuration(kFrameTicks);
    return sample;
}

// 0.1 s of a 440 Hz tone, 48 kHz stereo 16-bit.
std::shared_ptr<MediaSample> ToneChunk(int index)
{
    constexpr uint32_t kFrames = 4800;
    std::shared_ptr<MediaBuffer> buffer;
    MFCreateMemoryBuffer(kFrames * 4, &buffer);
    buffer->SetCurrentLength(kFrames * 4);
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    for (uint32_t i = 0; i < kFrames; ++i) {
        // Time runs on from index·4800, so consecutive chunks join into one continuous tone.
        const double t = (index * kFrames + i) / 48000.0;
        const int16_t v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
        // The same 16-bit value goes to both channels of each 4-byte frame.
        std::memcpy(data + i * 4, &v, 2);
        std::memcpy(data + i * 4 + 2, &v, 2);
    }
    buffer->Unlock();
    std::shared_ptr<MediaSample> sample;
    MFCreateSample(&sample);
    sample->AddBuffer(buffer);
    // 1,000,000 ticks is 0.1 s, the length of 4800 frames at 48 kHz.
    sample->SetSampleTime(index * 1000000LL);
    sample->SetSampleDuration(1000000);
    return sample;
}

std::string Probe(const std::string& path, const std::string& entries)
{
    std::string output;
    // -count_frames makes ffprobe decode the streams so nb_read_frames is filled. noprint_wrappers
    // leaves plain key=value lines. The exit status is not checked.
    RunCommand("ffprobe -v error -count_frames -show_entries " + entries +
                   " -of default=noprint_wrappers=1 " + ShellQuote(path),
               &output);
    return output;
}

// Writes `frames` solid frames (and 1 s of tone when `audio`) and finalises.
HRESULT WriteMovie(const std::string& path, const VideoShape& shape, int frames, bool audio,
                   uint8_t r = 200, uint8_t g = 50, uint8_t b = 100)
{
    std::shared_ptr<SinkWriter> writer;
    GUARD_HR(MFCreateSinkWriterFromURL(path, nullptr, &writer));
    uint32_t video = 0;
    uint32_t sound = 0;
    GUARD_HR(writer->AddStream(*VideoOutputType(shape), &video));
    GUARD_HR(writer->SetInputMediaType(video, *VideoInputType(shape), nullptr));
    if (audio) {
        GUARD_HR(writer->AddStream(*AudioType(true), &sound));
        GUARD_HR(writer->SetInputMediaType(sound, *AudioType(false), nullptr));
    }
    GUARD_HR(writer->BeginWriting());
    for (int i = 0; i < frames; ++i) {
        GUARD_HR(writer->WriteSample(
            video, *SolidFrame(shape.inputWidth, shape.inputHeight, r, g, b, i * kFrameTicks)));
        // Chunks go after odd frames only, and only for the first ten. For 25 frames this writes
        // chunks 0 to 9 after frames 1, 3, …, 19, which is 1 s of tone interleaved with the video.
        if (audio && i % 2 == 1 && i / 2 < 10) {
            GUARD_HR(writer->WriteSample(sound, *ToneChunk(i / 2)));
        }
    }
    // Finalize's result is the movie's result, so callers see a finishing failure.
    return writer->Finalize();
}

// 25 frames at 25 fps is a one-second movie. The probe text lists the video stream's entries in
// order, so they are searched as one block.
TEST(SinkWriter, writesH264AndAacMp4WithFramesAndDuration)
{
    TempDir dir;
    const std::string path = dir.File("out.mp4");
    ASSERT_EQ(S_OK, WriteMovie(path, VideoShape {}, 25, true));
    const std::string video = Probe(path, "stream=codec_name,width,height,nb_read_frames");
    EXPECT_NE(std::string::npos, video.find("codec_name=h264\nwidth=320\nheight=240\nnb_read_frames=25"))
        << video;
    EXPECT_NE(std::string::npos, video.find("codec_name=aac")) << video;
    const std::string audio = Probe(path, "stream=sample_rate,channels,duration");
    EXPECT_NE(std::string::npos, audio.find("sample_rate=48000\nchannels=2")) << audio;
    // Nothing but the finished file is left in the folder.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}

TEST(SinkWriter, convertsWithTheGivenMatrixAndRangeAndTagsTheStream)
{
    struct Case {
        uint32_t matrix;
        uint32_t range;
        const char* space;
        const char* rangeName;
        double kr;
        double kb;
        bool full;
    };
    const Case cases[] = {
        {MFVideoTransferMatrix_BT709, MFNominalRange_16_235, "bt709", "tv", 0.2126, 0.0722, false},
        {MFVideoTransferMatrix_BT601, MFNominalRange_16_235, "smpte170m", "tv", 0.299, 0.114, false},
        {MFVideoTransferMatrix_BT601, MFNominalRange_0_255, "smpte170m", "pc", 0.299, 0.114, true},
    };
    // These match WriteMovie's default colour, so the expected planes can be worked out here.
    const double r = 200, g = 50, b = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.space) + " " + c.rangeName);
        TempDir dir;
        const std::string path = dir.File("colour.mp4");
        VideoShape shape;
        shape.matrix = c.matrix;
        shape.range = c.range;
        ASSERT_EQ(S_OK, WriteMovie(path, shape, 3, false));
        const std::string tags = Probe(path, "stream=color_space,color_range");
        EXPECT_NE(std::string::npos, tags.find(std::string("color_range=") + c.rangeName)) << tags;
        EXPECT_NE(std::string::npos, tags.find(std::string("color_space=") + c.space)) << tags;

        // For BT.709 limited range: y = 85.5, so Y ≈ 16 + 73.43 = 89.4, U ≈ 128 + 7.81·224/255 ≈
        // 134.9 and V ≈ 128 + 72.71·224/255 ≈ 191.9.
        const double y = c.kr * r + (1 - c.kr - c.kb) * g + c.kb * b;
        const double cb = (b - y) / (2 * (1 - c.kb));
        const double cr = (r - y) / (2 * (1 - c.kr));
        const double expectY = c.full ? y : 16 + y * 219 / 255;
        const double expectU = 128 + cb * (c.full ? 255.0 : 224.0) / 255;
        const double expectV = 128 + cr * (c.full ? 255.0 : 224.0) / 255;
        // The decoder's own 4:2:0 planes, without any range conversion.
        const std::string raw = dir.File("frame.yuv");
        // Without -pix_fmt, ffmpeg writes the decoded planes as they are, which is 4:2:0 here.
        ASSERT_EQ(0, RunCommand("ffmpeg -v error -i " + ShellQuote(path) +
                                " -frames:v 1 -f rawvideo " + ShellQuote(raw)));
        const std::string bytes = testsupport::ReadFile(raw);
        // 320·240 luma bytes plus two 160·120 chroma planes is 115200 bytes.
        ASSERT_EQ(320u * 240 * 3 / 2, bytes.size());
        const auto at = [&](size_t offset) { return static_cast<uint8_t>(bytes[offset]); };
        // Samples are taken at the centre. The U plane starts at 76800 with 160-byte rows, and the
        // V plane starts at 96000.
        EXPECT_NEAR(expectY, at(120 * 320 + 160), 2.0);
        EXPECT_NEAR(expectU, at(320 * 240 + 60 * 160 + 80), 2.0);
        EXPECT_NEAR(expectV, at(320 * 240 * 5 / 4 + 60 * 160 + 80), 2.0);
    }
}

TEST(SinkWriter, oneRowAndColumnLargerInput_isCroppedToTheEvenOutput)
{
    TempDir dir;
    const std::string path = dir.File("odd.mp4");
    VideoShape shape;
    shape.inputWidth = 321;
    shape.inputHeight = 241;
    // The encoded size is 320x240, one column and one row smaller than the input.
    ASSERT_EQ(S_OK, WriteMovie(path, shape, 2, false));
    EXPECT_NE(std::string::npos, Probe(path, "stream=width,height").find("width=320\nheight=240"));
}

TEST(SinkWriter, refusesOddOutputSizes)
{
    TempDir dir;
    std::shared_ptr<SinkWriter> writer;
    ASSERT_EQ(S_OK, MFCreateSinkWriterFromURL(dir.File("odd.mp4"), nullptr, &writer));
    VideoShape shape;
    shape.width = 321;
    shape.inputWidth = 321;
    uint32_t index = 0;
    ASSERT_EQ(S_OK, writer->AddStream(*VideoOutputType(shape), &index));
    // AddStream accepts the odd-width output type. Only SetInputMediaType refuses it.
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, writer->SetInputMediaType(index, *VideoInputType(shape), nullptr));
}

TEST(SinkWriter, abandonedBeforeFinalize_removesItsFileAndKeepsTheExistingOutput)
{
    TempDir dir;
    const std::string path = dir.File("existing.mp4");
    {
        // The temporary stream writes the text and closes at the end of the statement.
        std::ofstream(path) << "precious";
    }
    {
        std::shared_ptr<SinkWriter> writer;
        ASSERT_EQ(S_OK, MFCreateSinkWriterFromURL(path, nullptr, &writer));
        VideoShape shape;
        uint32_t index = 0;
        ASSERT_EQ(S_OK, writer->AddStream(*VideoOutputType(shape), &index));
        ASSERT_EQ(S_OK, writer->SetInputMediaType(index, *VideoInputType(shape), nullptr));
        ASSERT_EQ(S_OK, writer->BeginWriting());
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(S_OK, writer->WriteSample(index, *SolidFrame(320, 240, 1, 2, 3, i * kFrameTicks)));
        }
        // The work in progress has no name until it is complete.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                                   std::filesystem::directory_iterator()));
    }
    // Leaving the scope without Finalize leaves the original file's text untouched, and nothing
    // else remains in the folder.
    EXPECT_EQ("precious", testsupport::ReadFile(path));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}

TEST(SinkWriter, finishedFile_replacesTheExistingOutputWithAnOrdinaryMode)
{
    TempDir dir;
    const std::string path = dir.File("replace.mp4");
    {
        std::ofstream(path) << "old";
    }
    ASSERT_EQ(S_OK, WriteMovie(path, VideoShape {}, 2, false));
    EXPECT_NE("old", testsupport::ReadFile(path));
    const auto permissions = std::filesystem::status(path).permissions();
    // The replaced file must be readable by its group, not limited to its owner.
    EXPECT_NE(std::filesystem::perms::none, permissions & std::filesystem::perms::group_read);
}

TEST(SinkWriter, unwritableFolder_failsAtCreation)
{
    TempDir dir;
    const std::filesystem::path folder = testsupport::UnwritableFolder(dir);
    std::shared_ptr<SinkWriter> writer;
    EXPECT_TRUE(FAILED(MFCreateSinkWriterFromURL((folder / "out.mp4").string(), nullptr, &writer)));
    EXPECT_EQ(nullptr, writer);
    // A path whose parent folder does not exist also fails at creation.
    EXPECT_TRUE(FAILED(MFCreateSinkWriterFromURL(dir.File("missing/out.mp4"), nullptr, &writer)));
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
}

TEST(SinkWriter, pathWithColon_isWrittenAsALocalFile)
{
    TempDir dir;
    // The colon must not make the path be taken as a URL, so the file is written under that exact
    // name.
    const std::string path = dir.File("http:clip.mp4");
    ASSERT_EQ(S_OK, WriteMovie(path, VideoShape {}, 2, false));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(SinkWriter, registeredH264Factory_givesConstantQualityAndTheAskedProfile)
{
    TempDir dir;
    VideoShape shape;
    shape.profile = eAVEncH264VProfile_Main;
    const std::string plain = dir.File("plain.mp4");
    // Without the factory, the x264 settings text embedded in the stream does not show
    // constant-quality rate control.
    ASSERT_EQ(S_OK, WriteMovie(plain, shape, 3, false));
    // x264 writes its settings into the stream.
    EXPECT_EQ(std::string::npos, testsupport::ReadFile(plain).find("rc=crf"));

    const auto factory = RegisterH264EncoderFactory();
    const std::string configured = dir.File("configured.mp4");
    const HRESULT hr = WriteMovie(configured, shape, 3, false);
    // The factory is unregistered before the assertion, so a failed write cannot leave it
    // registered for later tests.
    MFTUnregisterLocal(factory);
    ASSERT_EQ(S_OK, hr);
    const std::string bytes = testsupport::ReadFile(configured);
    // With the factory, the settings show CRF rate control at 18.0, and ffprobe reports the Main
    // profile that was asked for.
    EXPECT_NE(std::string::npos, bytes.find("rc=crf"));
    EXPECT_NE(std::string::npos, bytes.find("crf=18.0"));
    EXPECT_NE(std::string::npos, Probe(configured, "stream=profile").find("profile=Main"));
}

TEST(SinkWriter, noVideoFrameWritten_failsToFinishAndLeavesNothing)
{
    TempDir dir;
    const std::string path = dir.File("empty.mp4");
    std::shared_ptr<SinkWriter> writer;
    ASSERT_EQ(S_OK, MFCreateSinkWriterFromURL(path, nullptr, &writer));
    uint32_t video = 0;
    uint32_t sound = 0;
    ASSERT_EQ(S_OK, writer->AddStream(*VideoOutputType(VideoShape {}), &video));
    ASSERT_EQ(S_OK, writer->SetInputMediaType(video, *VideoInputType(VideoShape {}), nullptr));
    ASSERT_EQ(S_OK, writer->AddStream(*AudioType(true), &sound));
    ASSERT_EQ(S_OK, writer->SetInputMediaType(sound, *AudioType(false), nullptr));
    ASSERT_EQ(S_OK, writer->BeginWriting());
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(S_OK, writer->WriteSample(sound, *ToneChunk(i)));
    }
    // Audio alone is not enough to finish. Finalize fails, and once the writer is released the
    // folder is empty.
    EXPECT_TRUE(FAILED(writer->Finalize()));
    writer.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SinkWriter, outputThroughALinkToADevice_isRefused)
{
    TempDir dir;
    std::filesystem::create_symlink("/dev/null", dir.File("null.mp4"));
    std::shared_ptr<SinkWriter> writer;
    // A link whose target is a device is refused with E_INVALIDARG before any writer exists.
    // Afterwards the device and the link are both still in place.
    EXPECT_EQ(E_INVALIDARG, MFCreateSinkWriterFromURL(dir.File("null.mp4"), nullptr, &writer));
    EXPECT_EQ(nullptr, writer);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("null.mp4")));
}

TEST(VideoStreamWriter, planCropsOneOddEdgeAndScalesAnyOtherDifference)
{
    struct Case {
        uint32_t inputWidth, inputHeight, width, height;
        uint32_t convertWidth, convertHeight;
        bool scale;
    };
    const Case cases[] = {
        {320, 240, 320, 240, 320, 240, false},
        {321, 241, 320, 240, 320, 240, false}, // the odd edge rounding dropped
        {1080, 1920, 608, 1080, 1080, 1920, true}, // the height cap
        {1081, 1921, 608, 1080, 1080, 1920, true}, // scaled after cropping the odd edge
        {322, 240, 320, 240, 322, 240, true},
        {3, 3, 2, 2, 2, 2, false},
    };
    for (const Case& c : cases) {
        VideoStreamWriter::Plan plan;
        ASSERT_EQ(S_OK, VideoStreamWriter::PlanInput(c.inputWidth, c.inputHeight, c.width, c.height, &plan));
        EXPECT_EQ(c.convertWidth, plan.convertWidth) << c.inputWidth << "x" << c.inputHeight;
        EXPECT_EQ(c.convertHeight, plan.convertHeight) << c.inputWidth << "x" << c.inputHeight;
        EXPECT_EQ(c.scale, plan.scale) << c.inputWidth << "x" << c.inputHeight;
    }
    VideoStreamWriter::Plan plan;
    // A 1x1 input for a 2x4 output is refused, while every case above succeeds.
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, VideoStreamWriter::PlanInput(1, 1, 2, 4, &plan));
}

} // namespace
