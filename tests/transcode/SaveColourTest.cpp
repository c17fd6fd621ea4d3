// Colours through a real save, over sources the CLI makes the way cameras and
// tools do: tagged and untagged, SD and HD, full range, odd size, 4:2:2 10-bit
// and PQ HDR. 8-bit 4:2:0 pictures must come out as good as the CLI's own
// direct turn and encode at the same settings; every copy carries complete
// and true tags; HDR comes out SDR BT.709 as bright as the CLI's tone-map.
#include "platform/media/EncoderRegistry.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/SourceReader.h"
#include "tests/support/TestSupport.h"
#include "tests/transcode/SaveTestSupport.h"
#include "transcode/H264ClassFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>

namespace {

using savetest::SaveWhole;
using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// What the CLI makes each source with, after the test pattern.
struct Source {
    const char* name;
    const char* size;
    const char* make; // filters and encoder options
};

struct ColourCase {
    Source source;
    int rotation;
    bool exact;       // 8-bit 4:2:0: compared with the CLI's own turn and encode
    const char* tags; // picture format, range, matrix, curve, primaries as ffprobe names them
};

std::string MakeSource(const Source& s)
{
    return Fixture(std::string("colour_") + s.name,
                   std::string("-f lavfi -i testsrc2=size=") + s.size + ":rate=25:duration=0.4 " + s.make);
}

std::string Probe(const std::string& movie, const std::string& entries)
{
    std::string output;
    RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=" + entries +
                   " -of csv=p=0 " + ShellQuote(movie),
               &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

// Average PSNR (all planes) of `movie` against the lossless turn `turn` of `source`.
double PsnrAgainstTurn(const std::string& movie, const std::string& source, const std::string& turn)
{
    std::string log;
    RunCommand("ffmpeg -nostdin -hide_banner -i " + ShellQuote(movie) + " -i " + ShellQuote(source) +
                   " -lavfi '[1:v]" + turn + "[ref];[0:v][ref]psnr' -f null - 2>&1",
               &log);
    const size_t at = log.rfind("average:");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no PSNR for " << movie;
        return 0;
    }
    return std::atof(log.c_str() + at + 8);
}

// The mean of the luma codes of every picture after the filter chain `filters`.
double MeanLuma(const std::string& movie, const std::string& filters, const std::string& raw)
{
    EXPECT_EQ(0, RunCommand("ffmpeg -v error -y -i " + ShellQuote(movie) + " -vf " +
                            ShellQuote(filters + (filters.empty() ? "" : ",") + "extractplanes=y") +
                            " -f rawvideo " + ShellQuote(raw)));
    const std::string bytes = testsupport::ReadFile(raw);
    EXPECT_FALSE(bytes.empty());
    const double sum = std::accumulate(bytes.begin(), bytes.end(), 0.0,
                                       [](double total, char c) { return total + static_cast<uint8_t>(c); });
    return bytes.empty() ? 0 : sum / static_cast<double>(bytes.size());
}

// The CLI's tone-map of an HDR picture, as the save's and the preview's.
constexpr const char* kCliToneMap =
    "zscale=transfer=linear:npl=100,format=gbrpf32le,zscale=primaries=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=transfer=bt709:matrix=bt709:range=tv,format=yuv420p";

// Every picture the reader gives the preview as NV12 (at the view's size;
// 0 × 0 for the whole picture), rows packed one after another into `raw`.
// Its size comes back in *width × *height; false when they change.
bool ReadPreview(const std::string& source, uint32_t viewWidth, uint32_t viewHeight, const std::string& raw,
                 uint32_t* width, uint32_t* height)
{
    std::shared_ptr<SourceReader> reader;
    EXPECT_EQ(S_OK, MFCreateSourceReaderFromURL(source, nullptr, &reader));
    if (!reader) {
        return false;
    }
    MediaType nv12;
    nv12.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    nv12.SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12);
    EXPECT_EQ(S_OK, reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, nv12));
    EXPECT_EQ(S_OK, reader->SetVideoViewSize(MF_SOURCE_READER_FIRST_VIDEO_STREAM, viewWidth, viewHeight));
    std::string bytes;
    *width = 0;
    *height = 0;
    for (;;) {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        std::shared_ptr<MediaSample> sample;
        const HRESULT hr =
            reader->ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &stream, &flags, &time, &sample);
        EXPECT_EQ(S_OK, hr);
        if (FAILED(hr) || (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            break;
        }
        std::shared_ptr<MediaType> type;
        EXPECT_EQ(S_OK, reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, &type));
        uint32_t w = 0;
        uint32_t h = 0;
        MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &w, &h);
        if (*width != 0 && (w != *width || h != *height)) {
            ADD_FAILURE() << "the picture size changed to " << w << "x" << h;
            return false;
        }
        *width = w;
        *height = h;
        std::shared_ptr<MediaBuffer> buffer;
        EXPECT_EQ(S_OK, sample->GetBufferByIndex(0, &buffer));
        ScopedBufferLock lock(*buffer);
        const auto pitch = static_cast<size_t>(buffer->GetPitch());
        const char* data = reinterpret_cast<const char*>(lock.Data());
        for (uint32_t y = 0; y < h; ++y) {
            bytes.append(data + y * pitch, w);
        }
        // Interleaved chroma: a pair for each two columns, the odd one's too.
        for (uint32_t y = 0; y < (h + 1) / 2; ++y) {
            bytes.append(data + (h + y) * pitch, (w + 1) / 2 * 2);
        }
    }
    if (bytes.empty()) {
        ADD_FAILURE() << "no pictures from " << source;
        return false;
    }
    std::ofstream(raw, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
}

const char* Turn(int rotation)
{
    return rotation == 1 ? "transpose=1" : rotation == 2 ? "hflip,vflip" : "transpose=2";
}

// The libx264 settings a save uses (quality 100 is CRF 18 at veryfast; an
// H.264 source's High profile is capped at Main).
constexpr const char* kSaveSettings = "-c:v libx264 -preset veryfast -crf 18 -profile:v main";

TEST(SaveColour, everySource_keepsItsPicturesAndIsTaggedTrue)
{
    const auto factory = RegisterH264EncoderFactory();
    const ColourCase cases[] = {
        {{"bt709.mp4", "640x360",
          "-vf scale=out_color_matrix=bt709,format=yuv420p -colorspace bt709 -color_primaries bt709 "
          "-color_trc bt709 -c:v libx264 "
          "-preset ultrafast -qp 8"},
         1, true, "yuv420p,tv,bt709,bt709,bt709"},
        {{"bt601_full.mp4", "640x360",
          "-vf scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p -colorspace smpte170m "
          "-color_primaries smpte170m -color_trc smpte170m -color_range pc "
          "-c:v libx264 -preset ultrafast -qp 8"},
         3, true, "yuvj420p,pc,smpte170m,smpte170m,smpte170m"},
        // Untagged: the colour rule's guess (BT.601 below 720 lines, BT.709
        // from there) becomes the copy's tags.
        {{"untagged_sd.mp4", "640x360", "-vf format=yuv420p -c:v libx264 -preset ultrafast -qp 8"},
         3, true, "yuv420p,tv,smpte170m,smpte170m,smpte170m"},
        {{"untagged_hd.mp4", "1280x720",
          "-vf scale=out_color_matrix=bt709,format=yuv420p -c:v libx264 -preset ultrafast -qp 8"},
         2, true, "yuv420p,tv,bt709,bt709,bt709"},
        // Made with BT.601 but untagged: the guess is wrong, yet the copy
        // keeps every colour because nothing is converted.
        {{"bt601_untagged_hd.mp4", "1280x720",
          "-vf scale=out_color_matrix=bt601,format=yuv420p -c:v libx264 -preset ultrafast -qp 8"},
         2, true, "yuv420p,tv,bt709,bt709,bt709"},
        {{"odd_321x241.mkv", "322x242", "-vf crop=321:241:0:0,format=yuv420p -c:v ffv1"},
         1, true, "yuv420p,tv,smpte170m,smpte170m,smpte170m"},
        {{"yuv422p10_bt709.mp4", "640x360",
          "-vf scale=out_color_matrix=bt709,format=yuv422p10le -colorspace bt709 -color_primaries bt709 "
          "-color_trc bt709 -c:v libx264 -preset ultrafast -qp 8"},
         1, false, "yuv420p,tv,bt709,bt709,bt709"},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.source.name);
        const std::string source = MakeSource(c.source);
        ASSERT_FALSE(source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        ASSERT_EQ(S_OK, SaveWhole(source, out, c.rotation));
        EXPECT_EQ(c.tags, Probe(out, "pix_fmt,color_range,color_space,color_transfer,color_primaries"));

        // An odd side loses its last row or column in both copies.
        const std::string turn = std::string("crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,") + Turn(c.rotation);
        const double ours = PsnrAgainstTurn(out, source, turn);
        if (!c.exact) {
            // Converted once to 8-bit 4:2:0: still close to the source.
            EXPECT_GE(ours, 40.0);
            continue;
        }
        const std::string cli = dir.File("cli.mp4");
        ASSERT_EQ(0, RunCommand("ffmpeg -v error -y -i " + ShellQuote(source) + " -vf " + ShellQuote(turn) +
                                " " + kSaveSettings + " " + ShellQuote(cli)));
        const double theirs = PsnrAgainstTurn(cli, source, turn);
        EXPECT_GE(ours, theirs - 0.3) << "the CLI's own turn: " << theirs << " dB";
    }
}

TEST(SaveColour, pqHdrSource_isToneMappedToTaggedSdrAsTheCliInTheSaveAndThePreview)
{
    const auto factory = RegisterH264EncoderFactory();
    const std::string source = MakeSource(
        {"pq_bt2020_10bit.mp4", "640x360",
         "-vf format=yuv420p10le -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084 "
         "-c:v libx264 -preset ultrafast -qp 8"});
    ASSERT_FALSE(source.empty());
    TempDir dir;
    const std::string out = dir.File("out.mp4");
    ASSERT_EQ(S_OK, SaveWhole(source, out, 1));
    EXPECT_EQ("yuv420p,tv,bt709,bt709,bt709",
              Probe(out, "pix_fmt,color_range,color_space,color_transfer,color_primaries"));
    const double ours = MeanLuma(out, "", dir.File("ours.gray"));
    const double cli = MeanLuma(source,
                                kCliToneMap,
                                dir.File("cli.gray"));
    EXPECT_NEAR(ours, cli, cli * 0.1);

    // The preview reads the same movie as NV12 for its shader: tone-mapped
    // alike, and described as BT.709 so the shader converts it as such.
    std::shared_ptr<SourceReader> reader;
    ASSERT_EQ(S_OK, MFCreateSourceReaderFromURL(source, nullptr, &reader));
    MediaType nv12;
    nv12.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    nv12.SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12);
    ASSERT_EQ(S_OK, reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, nv12));
    double sum = 0;
    uint64_t count = 0;
    for (;;) {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        std::shared_ptr<MediaSample> sample;
        ASSERT_EQ(S_OK, reader->ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &stream, &flags, &time,
                                           &sample));
        if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            break;
        }
        std::shared_ptr<MediaBuffer> buffer;
        ASSERT_EQ(S_OK, sample->GetBufferByIndex(0, &buffer));
        ScopedBufferLock lock(*buffer);
        const int32_t pitch = buffer->GetPitch();
        for (uint32_t y = 0; y < 360; ++y) {
            for (uint32_t x = 0; x < 640; ++x) {
                sum += lock.Data()[size_t(y) * static_cast<size_t>(pitch) + x];
            }
        }
        count += 640 * 360;
    }
    std::shared_ptr<MediaType> type;
    ASSERT_EQ(S_OK, reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, &type));
    EXPECT_EQ(MFVideoTransferMatrix_BT709, MFGetAttributeUINT32(*type, MF_MT_YUV_MATRIX, 0));
    EXPECT_EQ(MFVideoTransFunc_709, MFGetAttributeUINT32(*type, MF_MT_TRANSFER_FUNCTION, 0));
    ASSERT_GT(count, 0u);
    EXPECT_NEAR(sum / static_cast<double>(count), cli, cli * 0.1);
}

// An odd side, which the tone-map cannot subsample, in either curve: the
// save and the preview (whole and shrunk) come out as the CLI maps the even
// part of the picture, which is all it can map.
TEST(SaveColour, oddSizedHdrSources_areToneMappedAsTheCliInTheSaveAndThePreview)
{
    const auto factory = RegisterH264EncoderFactory();
    const struct {
        int width, height;
    } sizes[] = {{641, 359}, {360, 201}, {361, 200}};
    const struct {
        const char* name;
        const char* trc;
    } curves[] = {{"hlg", "arib-std-b67"}, {"pq", "smpte2084"}};
    for (const auto& size : sizes) {
        for (const auto& curve : curves) {
            const std::string w = std::to_string(size.width);
            const std::string h = std::to_string(size.height);
            SCOPED_TRACE(std::string(curve.name) + " " + w + "x" + h);
            // Cropped from a larger RGB pattern: the pattern itself rounds to even.
            const std::string name = std::string("odd_") + curve.name + "_" + w + "x" + h + ".mkv";
            const std::string source = MakeSource(
                {name.c_str(), (std::to_string(size.width + 1) + "x" + std::to_string(size.height + 1)).c_str(),
                 ("-vf format=gbrp,crop=" + w + ":" + h + ":0:0,format=yuv420p10le -colorspace bt2020nc "
                  "-color_primaries bt2020 -color_trc " + curve.trc + " -frames:v 3 -c:v ffv1").c_str()});
            ASSERT_FALSE(source.empty());
            ASSERT_EQ(w + "," + h, Probe(source, "width,height"));
            const std::string even = "crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0";
            const std::string reference = even + "," + kCliToneMap;

            TempDir dir;
            const std::string out = dir.File("out.mp4");
            ASSERT_EQ(S_OK, SaveWhole(source, out, 1));
            EXPECT_GE(savetest::Psnr(out, source, reference + ",transpose=1"), 40.0);

            // The whole picture at its odd size, then one shrunk for a small view.
            const struct {
                uint32_t viewWidth, viewHeight;
                double psnr;
            } views[] = {{0, 0, 45.0}, {100, 60, 45.0}};
            for (const auto& view : views) {
                SCOPED_TRACE(view.viewWidth);
                const std::string raw = dir.File("preview.nv12");
                uint32_t width = 0;
                uint32_t height = 0;
                ASSERT_TRUE(ReadPreview(source, view.viewWidth, view.viewHeight, raw, &width, &height));
                if (view.viewWidth == 0) {
                    EXPECT_EQ(static_cast<uint32_t>(size.width), width);
                    EXPECT_EQ(static_cast<uint32_t>(size.height), height);
                } else {
                    EXPECT_LT(width, static_cast<uint32_t>(size.width) / 2);
                }
                // A shrunk picture is made smaller before the tone-map, as by the CLI here.
                const std::string shrink = view.viewWidth == 0
                                               ? std::string()
                                               : ",zscale=w=" + std::to_string(width) + ":h=" +
                                                     std::to_string(height) + ":filter=bilinear";
                std::string log;
                RunCommand("ffmpeg -nostdin -hide_banner -f rawvideo -pix_fmt nv12 -s " + std::to_string(width) +
                               "x" + std::to_string(height) + " -i " + ShellQuote(raw) + " -i " + ShellQuote(source) +
                               " -lavfi '[0:v]" + (view.viewWidth == 0 ? even + "," : std::string()) +
                               "format=yuv420p[ours];[1:v]" + even + shrink + "," + kCliToneMap +
                               "[ref];[ours][ref]psnr' -f null - 2>&1",
                           &log);
                const size_t at = log.rfind("average:");
                ASSERT_NE(std::string::npos, at) << log;
                EXPECT_GE(std::atof(log.c_str() + at + 8), view.psnr);
            }
        }
    }
}

} // namespace
