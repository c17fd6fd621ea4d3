// Movies of every single-file container the ffmpeg tool writes open and read
// to the end, and pictures of every width from 2 to 130 and of large and odd
// sizes and formats come out whole, as the tool converts them.

#include "platform/media/DemuxerAllowList.h"
#include "platform/media/ImageLayout.h"
#include "platform/media/SourceReader.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace readertest;

// Counts the frames ffprobe decodes from the first video stream. Output that is empty or not a
// number gives 0 through atol, which callers assert against.
size_t CountFrames(const std::string& path)
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("ffprobe -v quiet -count_frames -select_streams v:0 -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 " + testsupport::ShellQuote(path),
                                      &output),
              0);
    return static_cast<size_t>(std::atol(output.c_str()));
}

// The pictures a reader delivers for its first video stream.
std::vector<Read> ReadPictures(const std::string& path, const GUID& subtype)
{
    auto reader = Open(path);
    if (!reader) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    // Only the first video stream stays selected, so every read but the last is a picture.
    EXPECT_EQ(reader->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, false), S_OK);
    EXPECT_EQ(reader->SetStreamSelection(MF_SOURCE_READER_FIRST_VIDEO_STREAM, true), S_OK);
    EXPECT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, MFMediaType_Video, subtype), S_OK);
    auto reads = ReadAll(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    // Only an empty last read is dropped as the end of stream; a last read carrying a picture is
    // kept.
    if (!reads.empty() && reads.back().data.empty()) {
        reads.pop_back(); // the end of stream
    }
    return reads;
}

TEST(SourceReaderFormatsTest, AllowListLeavesOutWhatOpensOtherFiles)
{
    // Commas around the list and each name make matches whole, so a name cannot match inside a
    // longer one. Names such as "matroska,webm" match as their comma-joined sequence.
    const std::string allowed = "," + AllowedDemuxers() + ",";
    for (const char* name : {"rm", "mpegvideo", "h264", "hevc", "dv", "mxf", "nut", "ivf", "yuv4mpegpipe",
                             "matroska,webm", "mpegts", "avi", "flv", "asf", "ogg", "wav", "mp3", "aac"}) {
        EXPECT_NE(allowed.find("," + std::string(name) + ","), std::string::npos) << name;
    }
    // These demuxers must get a refusal reason and be absent from the list; any the linked FFmpeg
    // lacks are skipped.
    for (const char* name : {"hls", "dash", "concat", "image2", "sdp", "rtsp", "lavfi", "imf", "vobsub"}) {
        const AVInputFormat* format = av_find_input_format(name);
        if (format == nullptr) {
            continue; // not in this FFmpeg
        }
        EXPECT_NE(DemuxerRefusal(*format), nullptr) << name;
        // The registered format->name is checked, which may differ from the name it was looked up
        // by.
        EXPECT_EQ(allowed.find("," + std::string(format->name) + ","), std::string::npos) << name;
    }
}

TEST(SourceReaderFormatsTest, EveryAllowedContainerReadsToTheEnd)
{
    const std::string picture = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 ";
    const std::string sound = "-f lavfi -i sine=sample_rate=48000:duration=1 ";
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"formats.rm", picture + sound + "-c:v rv20 -c:a ac3"},
        {"formats.m1v", picture + "-c:v mpeg1video -f mpeg1video"},
        {"formats.m2v", picture + "-c:v mpeg2video -f mpeg2video"},
        {"formats.h264", picture + "-c:v libx264 -preset veryfast -f h264"},
        {"formats.hevc", picture + "-c:v libx265 -preset ultrafast -x265-params log-level=error -f hevc"},
        {"formats.dv", "-f lavfi -i testsrc2=size=720x576:rate=25:duration=1 -pix_fmt yuv420p -c:v dvvideo -f dv"},
        {"formats.mxf", picture + sound + "-c:v mpeg2video -c:a pcm_s16le -f mxf"},
        {"formats.nut", picture + sound + "-c:v ffv1 -c:a flac"},
        {"formats.ivf", picture + "-c:v libvpx -deadline realtime -f ivf"},
        {"formats.y4m", picture + "-pix_fmt yuv420p -f yuv4mpegpipe"},
        {"formats.mkv", picture + sound + "-c:v libx264 -preset veryfast -c:a libopus"},
        {"formats.mpg", picture + sound + "-c:v mpeg2video -c:a mp2"},
        {"formats.ts", picture + sound + "-c:v libx264 -preset veryfast -c:a aac"},
        {"formats.flv", picture + sound + "-c:v flv1 -c:a libmp3lame"},
        {"formats.ogv", picture + sound + "-c:v libtheora -c:a libvorbis"},
        {"formats.mov", picture + sound + "-c:v mjpeg -c:a pcm_s16le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testsupport::Fixture(c.name, c.args);
        ASSERT_FALSE(path.empty());
        // ffprobe's frame count is the reference; the reader's RGB32 pictures must number exactly
        // this.
        const size_t expected = CountFrames(path);
        ASSERT_GT(expected, 0u);
        EXPECT_EQ(ReadPictures(path, MFVideoFormat_RGB32).size(), expected);
    }
}

// Sound packets read as they are (for a copy) come in the file's order with
// strictly increasing times, whatever the container: a Matroska stamp that
// repeats the one before (which MP4 cannot hold) follows its forerunner.
TEST(SourceReaderFormatsTest, CopiedSoundPacketsKeepIncreasingTimesInEveryContainer)
{
    const std::string inputs = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                               "-f lavfi -i sine=sample_rate=48000:duration=1 ";
    // Six-channel AAC with B-frame video in Matroska; it also serves as the source the
    // repeated-stamp fixture is copied from.
    const std::string mkv = testsupport::Fixture("copied_sound.mkv", inputs + "-c:v mpeg4 -bf 2 -c:a aac -ac 6");
    // Index of the sound packet whose stamp setts replaces with the previous output stamp.
    constexpr int kRepeated = 20;
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"mp4", testsupport::Fixture("copied_sound.mp4", inputs + "-c:v libx264 -preset veryfast -c:a aac")},
        {"mov", testsupport::Fixture("copied_sound.mov", inputs + "-c:v libx264 -preset veryfast -c:a aac")},
        {"3gp", testsupport::Fixture("copied_sound.3gp", inputs + "-s 176x144 -c:v h263 -c:a aac -ar 22050 -ac 1")},
        {"flv", testsupport::Fixture("copied_sound.flv", inputs + "-c:v flv1 -c:a aac")},
        {"ts", testsupport::Fixture("copied_sound.ts", inputs + "-c:v libx264 -preset veryfast -c:a aac")},
        {"mkv", mkv},
        {"mkv, a stamp repeated",
         testsupport::Fixture("copied_sound_repeated.mkv",
                              "-i " + testsupport::ShellQuote(mkv) + " -c copy -bsf:a 'setts=ts=if(eq(N\\," +
                                  std::to_string(kRepeated) + ")\\,PREV_OUTPTS\\,PTS)'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.empty());
        auto reader = Open(c.path);
        ASSERT_TRUE(reader);
        // Asking for AAC on the audio stream makes the reader pass packets as they are rather than
        // decode them.
        ASSERT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_AUDIO_STREAM, MFMediaType_Audio, MFAudioFormat_AAC), S_OK);
        uint32_t audio = 0;
        // Finds the first native audio stream's index, stopping when GetNativeMediaType fails,
        // which leaves audio past the last stream.
        for (std::shared_ptr<MediaType> native; reader->GetNativeMediaType(audio, 0, &native) == S_OK; ++audio) {
            GUID major = GUID_NULL;
            native->GetMajorType(&major);
            if (major == MFMediaType_Audio) {
                break;
            }
        }
        // Reads from any stream in file order, so sound reads are picked out afterwards by stream
        // index.
        auto reads = ReadAll(*reader, MF_SOURCE_READER_ANY_STREAM, false);
        std::vector<Read> sound;
        for (const Read& read : reads) {
            if (read.stream == audio && (read.flags & MF_SOURCE_READERF_ENDOFSTREAM) == 0) {
                sound.push_back(read);
            }
        }
        // The reader must deliver exactly as many sound packets as ffprobe lists, with none merged
        // or dropped.
        const std::vector<double> stamps = Probe(c.path, "a:0", "packet=pts_time");
        ASSERT_EQ(sound.size(), stamps.size());
        for (size_t i = 1; i < sound.size(); ++i) {
            ASSERT_GT(sound[i].time, sound[i - 1].time) << "packet " << i;
        }
        // For the repeated-stamp file, the fixture must really repeat the stamp, and the reader
        // must place the repeated packet at its forerunner's end.
        if (std::string(c.name) == "mkv, a stamp repeated") {
            ASSERT_EQ(stamps[kRepeated], stamps[kRepeated - 1]) << "the fixture should repeat a stamp";
            EXPECT_EQ(sound[kRepeated].time, sound[kRepeated - 1].time + sound[kRepeated - 1].duration);
        }
    }
}

// The tool's conversion of the whole movie to `format` (bgra or nv12), with
// the reader's colour rule.
std::string CliPictures(const std::string& path, int height, const char* format)
{
    // The reader's colour rule as the tool applies it: BT.709 from 720 lines up, BT.601 below,
    // limited range in and out.
    const std::string matrix = height >= 720 ? "bt709" : "bt601";
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -i " + testsupport::ShellQuote(path) +
                                          " -map 0:v:0 -vf scale=in_color_matrix=" + matrix +
                                          ":in_range=tv:out_range=tv,format=" + format + " -f rawvideo -",
                                      &output),
              0);
    return output;
}

// Every picture's rows against the tool's, byte for byte up to rounding:
// an unwritten pixel keeps whatever the memory held.
void CheckPictures(const std::string& path, uint32_t width, uint32_t height, size_t frames)
{
    struct Output {
        GUID subtype;
        const char* cliFormat;
    };
    // Every movie is checked in both output formats, each with its matching tool pixel format.
    for (const Output& output : {Output {MFVideoFormat_RGB32, "bgra"}, Output {MFVideoFormat_NV12, "nv12"}}) {
        SCOPED_TRACE(output.cliFormat);
        const bool nv12 = output.subtype == MFVideoFormat_NV12;
        const auto reads = ReadPictures(path, output.subtype);
        ASSERT_EQ(reads.size(), frames);
        const std::string cli = CliPictures(path, static_cast<int>(height), output.cliFormat);
        // Rows past height are chroma rows of chromaBytes, which rounds an odd width up to whole
        // pairs. Example, 5x3 NV12: luma rows of 5 bytes, chroma rows of 6, and a tool frame of 15
        // + 6 × 2 = 27 bytes.
        const uint32_t rowBytes = nv12 ? width : width * 4;
        const uint32_t chromaBytes = (width + 1) / 2 * 2;
        const uint32_t rows = nv12 ? Nv12Rows(height) : height;
        const size_t cliFrame = nv12 ? static_cast<size_t>(width) * height + static_cast<size_t>(chromaBytes) * ((height + 1) / 2)
                                     : static_cast<size_t>(rowBytes) * height;
        ASSERT_EQ(cli.size(), cliFrame * frames);
        for (size_t f = 0; f < frames; ++f) {
            const Read& read = reads[f];
            ASSERT_GT(read.pitch, 0);
            // Every row pitch must be a multiple of 64 bytes, and the buffer exactly pitch × rows.
            EXPECT_EQ(read.pitch % 64, 0);
            ASSERT_EQ(read.data.size(), static_cast<size_t>(read.pitch) * rows);
            std::vector<uint8_t> packed;
            for (uint32_t row = 0; row < rows; ++row) {
                const uint32_t bytes = row < height ? rowBytes : chromaBytes;
                const uint8_t* start = read.data.data() + static_cast<size_t>(row) * static_cast<size_t>(read.pitch);
                packed.insert(packed.end(), start, start + bytes);
            }
            ASSERT_EQ(packed.size(), cliFrame);
            // Allows rounding differences between the reader's conversion and the tool's down to
            // 45 dB.
            EXPECT_GE(Psnr(packed.data(), reinterpret_cast<const uint8_t*>(cli.data()) + f * cliFrame, cliFrame), 45.0)
                << "picture " << f;
        }
    }
}

TEST(SourceReaderFormatsTest, EveryWidthFrom2To130)
{
    for (uint32_t width = 2; width <= 130; ++width) {
        // The height cycles through 2 to 6, so odd and even heights meet many widths; width 7 gets
        // 2 + 7 % 5 = 4.
        const uint32_t height = 2 + width % 5;
        SCOPED_TRACE(width);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string path = testsupport::Fixture(
            "odd_width_" + size + ".nut", "-f lavfi -i testsrc=size=" + size + ":rate=25:duration=0.12 -c:v ffv1 -pix_fmt yuv420p");
        CheckPictures(path, width, height, 3);
        // A fatal assertion in CheckPictures returns only from it, so the loop stops here instead
        // of repeating the failure for every later width.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(SourceReaderFormatsTest, LargeOddSizesAndFormats)
{
    struct Case {
        uint32_t width;
        uint32_t height;
        const char* pixelFormat;
        const char* codec;
    };
    const Case cases[] = {
        {360, 240, "yuv420p", "libx264 -preset veryfast"},
        {540, 960, "yuv420p", "libx264 -preset veryfast"},
        {1080, 1920, "yuv420p", "libx264 -preset veryfast"},
        {641, 359, "yuv422p10le", "ffv1"},
        {543, 301, "yuv444p", "ffv1"},
        {355, 201, "yuv420p12le", "ffv1"},
        {361, 241, "gray", "ffv1"},
        {357, 243, "pal8", "rawvideo"},
        {359, 239, "rgb24", "rawvideo"},
        {363, 237, "yuva420p", "ffv1"},
        {8192, 4320, "yuv420p", "libx264 -preset ultrafast"},
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size + " " + c.pixelFormat);
        // Only 8192 × 4320 (about 35 million pixels) passes the 4,000,000 limit and gets one
        // frame; 1080 × 1920 is about 2 million and gets three.
        const bool large = c.width * c.height > 4'000'000;
        const std::string frames = large ? "1" : "3";
        const std::string path = testsupport::Fixture(
            "odd_size_" + size + "_" + c.pixelFormat + ".nut",
            "-f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v " + frames + " -pix_fmt " +
                c.pixelFormat + " -c:v " + c.codec);
        // The frame count comes from the same string passed to -frames:v, so the two cannot
        // disagree.
        CheckPictures(path, c.width, c.height, static_cast<size_t>(std::atoi(frames.c_str())));
    }
}

} // namespace
