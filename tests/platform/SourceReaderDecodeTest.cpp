// Pictures and sound from the reader against the ffmpeg tool's own decoding
// of the same files, with the same matrix and range.

#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "util/MediaTime.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace readertest;

// Lowest PSNR any picture may score against the tool's decoding; identical frames make Psnr
// infinite, which passes and is recorded as "equal" below.
constexpr double kMinPsnrDb = 50.0;
constexpr int64_t kOneSecond = kTicksPerSecond;
constexpr double kOneMillisecond = static_cast<double>(kTicksPerMillisecond);

// Decodes the first video stream with the ffmpeg tool and returns raw frames back to back with no
// row padding. Frame timing is passed through so the tool emits one frame per decoded picture. The
// matrix is bt709 only for MFVideoTransferMatrix_BT709; any other value, including 0 for a missing
// attribute, gives bt601. Range is pc only for 0_255. Output range equals input range, so the tool
// does no range expansion the reader would not do.
std::string CliPictures(const std::string& path, uint32_t matrix, uint32_t range, const char* format)
{
    const std::string colourMatrix = matrix == MFVideoTransferMatrix_BT709 ? "bt709" : "bt601";
    const std::string colourRange = range == MFNominalRange_0_255 ? "pc" : "tv";
    std::string output;
    const int status = testsupport::RunCommand(
        "ffmpeg -nostdin -v error -i " + testsupport::ShellQuote(path) +
            " -map 0:v:0 -fps_mode passthrough -vf scale=in_color_matrix=" + colourMatrix +
            ":in_range=" + colourRange + ":out_range=" + colourRange + ",format=" + format +
            " -f rawvideo -",
        &output);
    // A failing command is recorded but its output is still returned, so the caller's size
    // assertion reports the mismatch.
    EXPECT_EQ(status, 0);
    return output;
}

// label names the case in traces and recorded properties; movie returns the path of the file to
// read.
struct PictureCase {
    const char* label;
    std::function<std::string()> movie;
};

const PictureCase kPictures[] = {
    {"h264 mp4", H264AacMp4},      {"h264 mov", H264PcmMov},     {"mpeg4 avi", Mpeg4Mp3Avi},
    {"wmv2", Wmv2Wma2Wmv},         {"h263 3gp", H263Aac3gp},     {"vp9 webm", Vp9OpusWebm},
    {"odd 4:4:4", Odd641x359Mp4},  {"anamorphic", Anamorphic720x576Mp4}, {"720 lines", Hd720Mp4},
    {"tagged bt709", Bt709TaggedMp4}, {"full range", FullRangeMp4},
};

// Decodes every picture of c's first video stream to subtype. Each picture's rows are repacked
// without the stride padding and compared by PSNR with the tool's frame in cliFormat. Each time is
// also checked against ffprobe's, and the worst PSNR is recorded as a test property.
void ComparePictures(const PictureCase& c, const GUID& subtype, const char* cliFormat)
{
    SCOPED_TRACE(c.label);
    const std::string path = c.movie();
    auto reader = Open(path);
    ASSERT_TRUE(reader);
    // Deselecting every stream before selecting the first video one leaves ReadAll with pictures
    // only.
    ASSERT_EQ(reader->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, false), S_OK);
    ASSERT_EQ(reader->SetStreamSelection(MF_SOURCE_READER_FIRST_VIDEO_STREAM, true), S_OK);
    ASSERT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, MFMediaType_Video, subtype), S_OK);
    std::shared_ptr<MediaType> type;
    ASSERT_EQ(reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, &type), S_OK);
    uint32_t width = 0;
    uint32_t height = 0;
    MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height);
    // The matrix and range the reader settled on go to the tool, so both convert alike; 0 when the
    // attribute is absent.
    const uint32_t matrix = MFGetAttributeUINT32(*type, MF_MT_YUV_MATRIX, 0);
    const uint32_t range = MFGetAttributeUINT32(*type, MF_MT_VIDEO_NOMINAL_RANGE, 0);
    int32_t stride = 0;
    // Every read's pitch must equal this default stride, which the row offsets below rely on.
    ASSERT_EQ(ReadDefaultStride(type.get(), &stride), S_OK);

    // ReadAll's last entry is the end of stream, so there are reads.size() - 1 pictures
    // throughout.
    const auto reads = ReadAll(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    const std::string cli = CliPictures(path, matrix, range, cliFormat);
    // The tool writes rows without padding; NV12 chroma rows hold 2 × ceil(width / 2) bytes.
    const bool nv12 = subtype == MFVideoFormat_NV12;
    const size_t chromaRows = (height + 1) / 2;
    const size_t lumaRowBytes = nv12 ? width : size_t {width} * 4;
    const size_t chromaRowBytes = nv12 ? (width + 1) / 2 * 2 : 0;
    // Example, 641x359 NV12: 641 × 359 = 230119 luma bytes plus 180 chroma rows of 642 bytes =
    // 115560, for 345679 bytes a frame; RGB32 has no chroma term.
    const size_t cliFrameBytes = lumaRowBytes * height + chromaRowBytes * chromaRows;
    ASSERT_GT(reads.size(), 1u);
    ASSERT_EQ(cli.size(), cliFrameBytes * (reads.size() - 1));

    // ffprobe's best-effort time in seconds for each frame of the first video stream, one per
    // picture the reader gave.
    const auto times = Probe(path, "v:0", "frame=best_effort_timestamp_time");
    ASSERT_EQ(times.size(), reads.size() - 1);
    // Starting at infinity lets a run of identical pictures stay infinite and record "equal".
    double worst = INFINITY;
    for (size_t i = 0; i + 1 < reads.size(); ++i) {
        const Read& read = reads[i];
        ASSERT_EQ(read.pitch, stride);
        // Rows of the reader's picture, packed like the tool's.
        std::vector<uint8_t> packed;
        packed.reserve(cliFrameBytes);
        for (size_t row = 0; row < height; ++row) {
            // Each row starts a whole stride into the buffer; bytes past lumaRowBytes are padding
            // and are left out.
            const uint8_t* start = read.data.data() + row * static_cast<size_t>(stride);
            packed.insert(packed.end(), start, start + lumaRowBytes);
        }
        for (size_t row = 0; row < (nv12 ? chromaRows : 0); ++row) {
            // NV12 chroma rows follow the height luma rows in the same buffer at the same stride.
            const uint8_t* start = read.data.data() + (height + row) * static_cast<size_t>(stride);
            packed.insert(packed.end(), start, start + chromaRowBytes);
        }
        const auto* expected = reinterpret_cast<const uint8_t*>(cli.data()) + i * cliFrameBytes;
        worst = std::min(worst, Psnr(packed.data(), expected, cliFrameBytes));
        // A read without a duration is allowed one 25 fps frame (kOneSecond / 25) of difference
        // from ffprobe's time.
        const int64_t frameDuration = read.duration > 0 ? read.duration : kOneSecond / 25;
        EXPECT_NEAR(static_cast<double>(read.time), times[i] * kOneSecond, static_cast<double>(frameDuration))
            << "picture " << i;
    }
    // One threshold for the worst picture of the whole movie, not for each picture.
    EXPECT_GE(worst, kMinPsnrDb);
    ::testing::Test::RecordProperty(std::string(c.label) + (nv12 ? " nv12" : " rgb32") + " worst psnr",
                   std::isinf(worst) ? "equal" : std::to_string(worst));
}

TEST(SourceReaderDecodeTest, Rgb32PicturesMatchTheToolsDecoding)
{
    for (const PictureCase& c : kPictures) {
        ComparePictures(c, MFVideoFormat_RGB32, "bgra");
    }
}

TEST(SourceReaderDecodeTest, Nv12PicturesMatchTheToolsDecoding)
{
    for (const PictureCase& c : kPictures) {
        ComparePictures(c, MFVideoFormat_NV12, "nv12");
    }
}

// Each movie's first audio stream, decoded to PCM by the reader, must match the tool's s16le
// output byte for byte and start at ffprobe's first audio time.
TEST(SourceReaderDecodeTest, SoundMatchesTheToolsDecodingSampleForSample)
{
    const std::function<std::string()> movies[] = {H264AacMp4, H264PcmMov, Mpeg4Mp3Avi, Wmv2Wma2Wmv,
                                                   H263Aac3gp, Vp9OpusWebm, AudioFirstMp4, AudioOnlyM4a,
                                                   Mono44kMp4, Surround51Mp4};
    for (const auto& movie : movies) {
        const std::string path = movie();
        SCOPED_TRACE(path);
        auto reader = Open(path);
        ASSERT_TRUE(reader);
        // The tool writes 16-bit little-endian interleaved samples, so the byte comparison below
        // holds only if the reader's PCM has that same layout.
        ASSERT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_AUDIO_STREAM, MFMediaType_Audio, MFAudioFormat_PCM),
                  S_OK);
        std::shared_ptr<MediaType> type;
        ASSERT_EQ(reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, &type), S_OK);
        const uint32_t rate = MFGetAttributeUINT32(*type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
        const uint32_t blockAlign = MFGetAttributeUINT32(*type, MF_MT_AUDIO_BLOCK_ALIGNMENT, 0);
        ASSERT_GT(blockAlign, 0u);
        uint32_t audio = 0;
        // Walks the current types until the first audio one to get a concrete stream index for
        // ReadAll. The loop has no bound: it ends on that stream, or fails the assertion once
        // GetCurrentMediaType stops returning S_OK.
        for (uint32_t i = 0;; ++i) {
            std::shared_ptr<MediaType> current;
            ASSERT_EQ(reader->GetCurrentMediaType(i, &current), S_OK);
            GUID major = GUID_NULL;
            current->GetMajorType(&major);
            if (major == MFMediaType_Audio) {
                audio = i;
                break;
            }
        }
        const auto reads = ReadAll(*reader, audio);
        std::string pcm;
        // Starting from the first sample's own time checks only continuity here; the first time
        // itself is checked against ffprobe at the end.
        int64_t expectedTime = reads.empty() ? 0 : reads.front().time;
        for (const Read& read : reads) {
            if ((read.flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
                continue;
            }
            // Each sample starts where the one before ended, within the
            // container's clock (ASF counts milliseconds).
            EXPECT_NEAR(static_cast<double>(read.time), static_cast<double>(expectedTime), kOneMillisecond);
            expectedTime = read.time + read.duration;
            // Example: 4096 bytes with blockAlign 4 at 48000 Hz is 1024 frames, so the duration
            // must be within one tick of 1024 × kOneSecond / 48000.
            EXPECT_NEAR(static_cast<double>(read.duration),
                        static_cast<double>(read.data.size() / blockAlign) * kOneSecond / rate, 1.0);
            pcm.append(reinterpret_cast<const char*>(read.data.data()), read.data.size());
        }
        std::string cli;
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -i " + testsupport::ShellQuote(path) +
                                              " -map 0:a:0 -f s16le -",
                                          &cli),
                  0);
        // The sizes are compared first, and the content through ==, so a mismatch reports a pass
        // or fail rather than both buffers.
        ASSERT_EQ(pcm.size(), cli.size());
        EXPECT_TRUE(pcm == cli);
        const auto firstTime = Probe(path, "a:0", "frame=best_effort_timestamp_time");
        ASSERT_FALSE(firstTime.empty());
        // reads.front() is the first audio read; its time must agree with ffprobe's first audio
        // frame within a millisecond.
        EXPECT_NEAR(static_cast<double>(reads.front().time), firstTime.front() * kOneSecond, kOneMillisecond);
    }
}

// Skipping to keep up leaves out the loop filter of the B-frames no other
// frame refers to (no frame lost), then one in four of those B-frames, then
// every other one, then all of them, and the loop filter on top of that costs no further
// frame; every frame read still decodes. The runs of B-frames differ: one
// between references (where every other packet would be all or none of
// them), two, a pyramid, in MP4 and in an MPEG-TS (start codes), H.264 and HEVC.
TEST(SourceReaderDecodeTest, DecodeSkippingLeavesOutOnlyFramesNoOtherRefersTo)
{
    // Two seconds at 25 fps gives the 50 pictures expected below.
    const std::string picture = "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -pix_fmt yuv420p -an ";
    const struct {
        const char* name;
        std::string args;
    } movies[] = {
        {"skip_h264_bf1.mp4", picture + "-c:v libx264 -preset veryfast -bf 1 -x264-params b-adapt=0"},
        {"skip_h264_bf2.mp4", picture + "-c:v libx264 -preset veryfast -bf 2 -x264-params b-adapt=0:b-pyramid=0"},
        {"skip_h264_pyramid.ts", picture + "-c:v libx264 -preset veryfast -bf 3 -x264-params b-adapt=0"},
        {"skip_hevc_bf3.mp4", picture + "-c:v libx265 -preset ultrafast -x265-params log-level=error:b-adapt=0"},
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        const std::string path = testsupport::Fixture(movie.name, movie.args);
        ASSERT_FALSE(path.empty());
        // Opens a fresh reader for each setting so every count starts at the file's beginning.
        // Returns the pictures read less the end-of-stream entry, or 0 after recording a failure.
        const auto pictures = [&](DecodeSkipping skipping) {
            auto reader = Open(path);
            EXPECT_TRUE(reader);
            if (!reader) {
                return size_t {0};
            }
            EXPECT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, MFMediaType_Video, MFVideoFormat_NV12),
                      S_OK);
            EXPECT_EQ(reader->SetDecodeSkipping(MF_SOURCE_READER_FIRST_VIDEO_STREAM, skipping), S_OK);
            return ReadAll(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, false).size() - 1;
        };
        const size_t all = pictures(DecodeSkipping::None);
        // Pictures left when every frame no other refers to is skipped.
        const size_t referenced = pictures(DecodeSkipping::NonReferenceFrames);
        EXPECT_EQ(all, 50u);
        // Leaving out only the loop filter of unreferenced frames must cost no picture.
        EXPECT_EQ(pictures(DecodeSkipping::NonReferenceLoopFilter), all);
        EXPECT_LT(referenced, all);
        EXPECT_GE(referenced, all / 3) << "only the B-frames between references go";
        // One in four, then every other one of the frames no other refers to, give or take one.
        const double unreferenced = static_cast<double>(all - referenced);
        const size_t quarter = pictures(DecodeSkipping::QuarterNonReferenceFrames);
        EXPECT_NEAR(static_cast<double>(all - quarter), unreferenced / 4.0, 1.0) << referenced << " " << quarter;
        const size_t half = pictures(DecodeSkipping::HalfNonReferenceFrames);
        EXPECT_NEAR(static_cast<double>(all - half), unreferenced / 2.0, 1.0) << referenced << " " << half;
        // The loop filter on top of skipping every unreferenced frame drops nothing further, so
        // the count equals referenced.
        EXPECT_EQ(pictures(DecodeSkipping::LoopFilter), referenced);
    }
}

} // namespace
