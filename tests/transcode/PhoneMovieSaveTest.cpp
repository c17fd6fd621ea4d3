// Movies as phones record them: a display matrix (turns and a mirror), tags,
// and pictures taller than 1080 lines. The save turns the stored pixels so the
// copy shows what the preview showed, writes no matrix, and keeps full size.
#include "platform/media/DisplayOrientation.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/SourceReader.h"
#include "tests/support/DisplayMatrixMovie.h"
#include "tests/support/TestSupport.h"
#include "tests/transcode/SaveTestSupport.h"
#include "transcode/EncodedVideoSize.h"

extern "C" {
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace {

using savetest::ProbeNumber;
using savetest::ProbeValue;
using savetest::Psnr;
using savetest::SaveWhole;
using testsupport::DisplayMatrixFixture;
using testsupport::DisplayMatrixRecipe;
using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

using PhoneMovieSaveTest = savetest::RegisteredEncoderTest;

// A short landscape recording with sound, stored as the camera's sensor gives it.
std::string StoredClip()
{
    // One second of a 320x240 test pattern at 25 frames per second beside a 440 Hz tone. CRF 10
    // makes the source nearly lossless, so the PSNR checks below measure the save and not this
    // source. -shortest ends the file with the shorter of the two streams.
    return Fixture("phone_stored_320x240.mp4",
                   "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                   "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                   "-c:v libx264 -preset ultrafast -crf 10 -pix_fmt yuv420p -c:a aac -shortest");
}

// Container tags of the kind a phone recording carries: capture time, location under two keys,
// device and software, and the user's title and comment. The tag test first asserts that the
// fixture holds each one, then expects each back unchanged in the saved file's container.
const std::vector<std::pair<std::string, std::string>> kPhoneTags = {
    {"creation_time", "2024-05-17T09:41:23.000000Z"},
    {"location", "+48.8584+002.2945/"},
    {"com.apple.quicktime.location.ISO6709", "+48.8584+002.2945+035.000/"},
    {"make", "Phonemaker"},
    {"model", "Phone 12"},
    {"software", "PhoneOS 17.5"},
    {"title", "Tower"},
    {"comment", "from the top"},
};
// Tags on the video stream itself. The save must carry them to its own first video stream ("v:0"),
// not to the container.
const std::vector<std::pair<std::string, std::string>> kPhoneVideoTags = {
    {"language", "fra"},
    {"handler_name", "Core Media Video"},
};

// Builds a tagged copy of StoredClip whose display matrix turns `degrees` clockwise and, if asked,
// mirrors. The file name carries both settings, so each combination gets its own fixture.
std::string PhoneFixture(int degrees, bool mirror)
{
    DisplayMatrixRecipe recipe;
    recipe.clockwiseDegrees = degrees;
    recipe.mirror = mirror;
    recipe.tags = kPhoneTags;
    recipe.quickTimeKeys = true;
    recipe.videoTags = kPhoneVideoTags;
    // For example, 90 and true give phone_tagged_90_mirror.mov, and 180 and false give
    // phone_tagged_180.mov.
    return DisplayMatrixFixture("phone_tagged_" + std::to_string(degrees) + (mirror ? "_mirror" : "") + ".mov",
                                StoredClip(), recipe);
}

// The tag `key` of the file (stream "": the container) as ffprobe reads it.
std::string ProbeTag(const std::string& path, const std::string& stream, const std::string& key)
{
    // Container tags are read as format_tags. A stream's tags need both stream_tags and
    // -select_streams with a specifier such as "v:0" or "a:0".
    const std::string entries = stream.empty() ? "format_tags=" + key : "stream_tags=" + key;
    const std::string select = stream.empty() ? "" : " -select_streams " + stream;
    std::string output;
    RunCommand("ffprobe -v error" + select + " -show_entries " + ShellQuote(entries) +
                   " -of default=noprint_wrappers=1:nokey=1 " + ShellQuote(path),
               &output);
    // ffprobe ends each printed value with a newline. Stripping it lets the result compare equal
    // to the bare tag value, and a missing tag comes back as an empty string.
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// The CLI's filters for `turns` clockwise quarter turns.
std::string TurnFilter(int turns)
{
    // Only the remainder by four matters, so 5 turns is one clockwise turn. For 0 or 4 turns,
    // "null" passes pictures through unchanged, which keeps a reference chain such as
    // "transpose=clock,null" valid when the user asks for no turn.
    switch (turns % 4) {
    case 1: return "transpose=clock";
    case 2: return "hflip,vflip";
    case 3: return "transpose=cclock";
    default: return "null";
    }
}

// Each case builds a matrix with libavutil, first the rotation and then an optional horizontal
// flip. ReadDisplayOrientation must read it back as a whole number of quarter turns plus a mirror
// flag.
TEST(DisplayOrientationTest, matrixReadAsMirrorThenClockwiseQuarterTurns)
{
    struct Case {
        double clockwiseDegrees;
        bool flip; // av_display_matrix_flip after the turn: mirrors the displayed picture
        int turns;
        bool mirror;
    };
    // Angles round to the nearest quarter turn and wrap around: 44 gives 0, 46 and 100 give 1, and
    // -90 gives 3. A flipped matrix reads as mirror first, then turns, so a flipped 90 reads as 3
    // turns and a flipped 270 as 1, while 0 and 180 keep their count.
    const Case cases[] = {
        {0, false, 0, false},   {90, false, 1, false},  {180, false, 2, false}, {270, false, 3, false},
        {-90, false, 3, false}, {100, false, 1, false}, {44, false, 0, false},  {46, false, 1, false},
        {0, true, 0, true},     {90, true, 3, true},    {180, true, 2, true},   {270, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clockwiseDegrees) + (c.flip ? " mirrored" : ""));
        std::array<int32_t, 9> matrix {};
        av_display_rotation_set(matrix.data(), c.clockwiseDegrees);
        av_display_matrix_flip(matrix.data(), c.flip ? 1 : 0, 0);
        const DisplayOrientation read = ReadDisplayOrientation(matrix.data());
        EXPECT_TRUE(read.hasMatrix);
        EXPECT_EQ(read.turns, c.turns);
        EXPECT_EQ(read.mirror, c.mirror);
    }
    // A null pointer means the stream has no matrix. It gives hasMatrix false, not a zero-turn
    // reading.
    EXPECT_FALSE(ReadDisplayOrientation(nullptr).hasMatrix);
}

// A hostile file's matrix with its entries at the int32 limits reads as the
// turns and mirror it describes; the mirror's negation of INT32_MIN must not
// overflow (the address build traps signed overflow).
TEST(DisplayOrientationTest, entriesAtTheInt32LimitsReadWithoutOverflow)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Only the 2×2 part decides the reading. For {kMin, 0, 0, kMax}, a is negative and d positive:
    // a mirror with no turn. When both are negative, it is a half turn with no mirror.
    const struct {
        std::array<int32_t, 4> scale; // the 2×2 part: a, b, c, d
        int turns;
        bool mirror;
    } cases[] = {
        {{kMin, 0, 0, kMax}, 0, true},  {{kMax, 0, 0, kMin}, 2, true},  {{kMin, 0, 0, kMin}, 2, false},
        {{0, kMax, kMin, 0}, 1, false}, {{0, kMin, kMin, 0}, 1, true},  {{0, kMax, kMax, 0}, 3, true},
    };
    for (const auto& c : cases) {
        // The translation entries sit at the int32 extremes and the last entry at 1 << 30; the
        // expected reading depends only on the 2×2 part.
        const std::array<int32_t, 9> matrix {c.scale[0], c.scale[1], 0, c.scale[2], c.scale[3], 0, kMin, kMax, 1 << 30};
        const DisplayOrientation read = ReadDisplayOrientation(matrix.data());
        EXPECT_EQ(read.turns, c.turns) << c.scale[0] << " " << c.scale[1] << " " << c.scale[2] << " " << c.scale[3];
        EXPECT_EQ(read.mirror, c.mirror) << c.scale[0] << " " << c.scale[1] << " " << c.scale[2] << " " << c.scale[3];
    }
}

TEST(EncodedVideoSizeTest, fullSizeUpToLevel52_thenScaledKeepingTheShape)
{
    struct SizeCase {
        uint32_t width, height, encodedWidth, encodedHeight;
    };
    // 4096x2304 is 256 × 144 = 36,864 macroblocks, the largest kept whole. 7680x4320 has the same
    // 16:9 shape as 4096x2304, and its rotated form 4320x7680 scales to 2304x4096. For 8200x100,
    // the long side is capped at 8192 and 100 × 8192 / 8200 ≈ 99.9 comes down to the even 98.
    const SizeCase cases[] = {
        {1080, 1920, 1080, 1920}, {1920, 1080, 1920, 1080}, {2160, 3840, 2160, 3840},
        {4096, 2304, 4096, 2304}, // exactly 36,864 macroblocks
        {241, 321, 240, 320},     // odd sides lose their undrawn edge
        {3, 2000, 2, 2000},       {4320, 7680, 2304, 4096}, {7680, 4320, 4096, 2304},
        {8200, 100, 8192, 98},    // too long a side, not too many macroblocks
        {2, 9000, 2, 8192},
    };
    for (const SizeCase& c : cases) {
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_EQ(S_OK, EncodedVideoSize(c.width, c.height, &width, &height));
        EXPECT_EQ(c.encodedWidth, width) << c.width << "x" << c.height;
        EXPECT_EQ(c.encodedHeight, height) << c.width << "x" << c.height;
        // Sides round up to whole 16-pixel macroblocks, and the product is taken in 64 bits so it
        // cannot overflow. For example, 2160x3840 gives 135 × 240 = 32,400.
        const uint64_t macroblocks = uint64_t {(width + 15) / 16} * ((height + 15) / 16);
        EXPECT_LE(macroblocks, kMaxEncodedMacroblocks);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    // A width of 1 has no even part left to encode, so the call must report failure.
    EXPECT_TRUE(FAILED(EncodedVideoSize(1, 100, &width, &height)));
}

TEST_F(PhoneMovieSaveTest, readerReportsTheMatrix_andSavesTurnTheDisplayedPicture)
{
    struct Case {
        int degrees;
        bool mirror;
        int reportedTurns;
        int userTurns;
        const char* displayed; // the CLI's filters from the stored to the displayed picture
    };
    // reportedTurns is what the reader must report for the matrix. A mirrored 90 reports 3 turns,
    // matching the mirror-then-turn reading tested above. userTurns are the extra clockwise
    // quarter turns the save is asked for.
    const Case cases[] = {
        {90, false, 1, 0, "transpose=clock"},
        {90, false, 1, 1, "transpose=clock"},
        {90, false, 1, 3, "transpose=clock"}, // back to as stored: a plain copy
        {180, false, 2, 1, "hflip,vflip"},
        {270, false, 3, 2, "transpose=cclock"},
        {90, true, 3, 0, "transpose=clock,hflip"},
        {90, true, 3, 1, "transpose=clock,hflip"},
        {90, true, 3, 3, "transpose=clock,hflip"}, // only the upside-down read is left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + (c.mirror ? " mirrored" : "") + ", user turns " +
                     std::to_string(c.userTurns));
        const std::string source = PhoneFixture(c.degrees, c.mirror);
        ASSERT_FALSE(source.empty());

        std::shared_ptr<SourceReader> reader;
        ASSERT_EQ(S_OK, MFCreateSourceReaderFromURL(source, nullptr, &reader));
        std::shared_ptr<MediaType> native;
        ASSERT_EQ(S_OK, reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &native));
        MediaType rgb;
        rgb.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        rgb.SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
        ASSERT_EQ(S_OK, reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, rgb));
        std::shared_ptr<MediaType> current;
        ASSERT_EQ(S_OK, reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, &current));
        // Both the native type and the type after asking for RGB32 must carry the turns and
        // mirror, so choosing an output format must not drop them.
        for (const auto& type : {native, current}) {
            // Starting at 99, a GetUINT32 that fails without writing is still caught by the
            // equality checks below.
            uint32_t turns = 99;
            uint32_t mirror = 99;
            EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_VIDEO_DISPLAY_TURNS, &turns));
            EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_VIDEO_DISPLAY_MIRROR, &mirror));
            EXPECT_EQ(turns, uint32_t(c.reportedTurns));
            EXPECT_EQ(mirror, c.mirror ? 1u : 0u);
        }
        // The reader is released before the save opens the same source.
        reader.reset();

        TempDir dir;
        const std::string out = dir.File("out.mp4");
        ASSERT_EQ(S_OK, SaveWhole(source, out, c.userTurns));
        // The displayed picture's quarter turns plus the user's turns decide the shape. 90 with 1
        // user turn gives (1 + 1) % 2 = 0, so the copy is landscape 320x240. 270 with 2 user turns
        // gives (3 + 2) % 2 = 1, so it is portrait 240x320.
        const bool portrait = (c.degrees / 90 + c.userTurns) % 2 == 1;
        EXPECT_EQ(portrait ? 240 : 320, ProbeNumber(out, "v:0", "width"));
        EXPECT_EQ(portrait ? 320 : 240, ProbeNumber(out, "v:0", "height"));
        // The reference takes the stored picture to the displayed one, then applies the user's
        // turns. For 180 with one user turn, that is "hflip,vflip,transpose=clock".
        const std::string reference = std::string(c.displayed) + "," + TurnFilter(c.userTurns);
        EXPECT_GE(Psnr(out, source, reference), 42.0) << reference;
        std::string streams;
        RunCommand("ffprobe -v error -show_streams " + ShellQuote(out), &streams);
        // The saved pixels are already turned. Any matrix or rotation key left in the copy would
        // make a player turn them a second time.
        EXPECT_EQ(streams.find("Display Matrix"), std::string::npos) << streams;
        EXPECT_EQ(streams.find("rotation"), std::string::npos) << streams;
    }
}

TEST_F(PhoneMovieSaveTest, tagsUsersRelyOn_areKept_andTheEncoderIsTheProgram)
{
    const std::string source = PhoneFixture(90, false);
    ASSERT_FALSE(source.empty());
    for (const auto& [key, value] : kPhoneTags) {
        // Asserting the fixture first means a failure below can only come from the save.
        ASSERT_EQ(ProbeTag(source, "", key), value) << "the fixture lacks " << key;
    }
    TempDir dir;
    const std::string out = dir.File("out.mp4");
    ASSERT_EQ(S_OK, SaveWhole(source, out, 1));
    for (const auto& [key, value] : kPhoneTags) {
        EXPECT_EQ(ProbeTag(out, "", key), value) << key;
    }
    for (const auto& [key, value] : kPhoneVideoTags) {
        EXPECT_EQ(ProbeTag(out, "v:0", key), value) << key;
    }
    // The sound stream's handler name must survive the save as well, whatever the source holds.
    EXPECT_EQ(ProbeTag(out, "a:0", "handler_name"), ProbeTag(source, "a:0", "handler_name"));
    // The container's encoder tag must name this program, not the tool that made the source.
    EXPECT_EQ(ProbeTag(out, "", "encoder"), "Pivora");
    // What described the old file stays behind.
    EXPECT_EQ(ProbeTag(out, "v:0", "encoder").find("libx264"), std::string::npos);
}

// Every sound packet with its time stamps and the codec's configuration, as
// the CLI copies them out of `movie`.
std::string SoundPackets(const std::string& movie)
{
    std::string packets;
    // framemd5 prints a hash and the time stamps for each copied packet, plus the codec's
    // configuration. The command must also exit with status zero.
    EXPECT_EQ(0, RunCommand("ffmpeg -v error -i " + ShellQuote(movie) + " -map 0:a -c copy -f framemd5 -", &packets));
    return packets;
}

TEST_F(PhoneMovieSaveTest, aacSound_isCopiedBitExactWithItsPriming)
{
    // The three sources are the plain stored clip, the tagged and mirrored phone fixture, and a 30
    // fps clip with 44.1 kHz mono sound. Without -shortest, that clip's 1.3 s of sound outlasts
    // its 1 s of pictures.
    const std::string sources[] = {StoredClip(), PhoneFixture(90, true),
                                   Fixture("phone_44k_mono.mp4",
                                           "-f lavfi -i testsrc2=size=320x240:rate=30:duration=1 "
                                           "-f lavfi -i sine=frequency=300:sample_rate=44100:duration=1.3 "
                                           "-ac 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac")};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        ASSERT_FALSE(source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        ASSERT_EQ(S_OK, SaveWhole(source, out, 1));
        const std::string packets = SoundPackets(source);
        // Checking that the source really holds AAC makes sure the copy path is the one tested.
        ASSERT_NE(packets.find("#codec_id 0: aac"), std::string::npos) << packets;
        // Equal output means every packet, time stamp and the codec configuration match. The
        // priming samples at the start are part of that match.
        EXPECT_EQ(SoundPackets(out), packets);
        // The pictures keep their place beside the sound.
        EXPECT_EQ(ProbeValue(out, "v:0", "start_time"), ProbeValue(source, "v:0", "start_time"));
        EXPECT_EQ(ProbeValue(out, "a:0", "start_time"), ProbeValue(source, "a:0", "start_time"));
    }
}

TEST_F(PhoneMovieSaveTest, tallPictures_keepFullSize_andAn8kSourceIsScaledKeepingItsShape)
{
    struct Case {
        const char* size;
        int userTurns;
        int width, height;
        double minPsnr;
    };
    // 3840x2160 turned to 2160x3840 is 32,400 macroblocks, so it stays full size. 7680x4320
    // exceeds the limit and comes out as 2304x4096, as EncodedVideoSize gives.
    const Case cases[] = {
        {"1080x1920", 2, 1080, 1920, 42},
        {"3840x2160", 1, 2160, 3840, 42},
        {"7680x4320", 1, 2304, 4096, 34}, // our scaler is not the CLI's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Two frames: the size, not the length, is what is tested. Made and
        // tagged as BT.709, as cameras make such pictures.
        const std::string source =
            Fixture(std::string("phone_tall_") + c.size + ".mp4",
                    std::string("-f lavfi -i testsrc2=size=") + c.size +
                        ":rate=25 -frames:v 2 -vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p "
                        "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -preset ultrafast "
                        "-crf 10");
        ASSERT_FALSE(source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        ASSERT_EQ(S_OK, SaveWhole(source, out, c.userTurns));
        EXPECT_EQ(c.width, ProbeNumber(out, "v:0", "width"));
        EXPECT_EQ(c.height, ProbeNumber(out, "v:0", "height"));
        // Every frame decodes, at a level that allows the size.
        EXPECT_EQ(2, ProbeNumber(out, "v:0", "nb_read_frames"));
        // ffprobe reports level 5.2 as 52.
        EXPECT_LE(ProbeNumber(out, "v:0", "level"), 52);
        // For the cases kept at full size, the scale matches the turned size and changes nothing.
        // Only the 8K case is really scaled.
        const std::string reference = TurnFilter(c.userTurns) + ",scale=" + std::to_string(c.width) + ":" +
                                      std::to_string(c.height);
        EXPECT_GE(Psnr(out, source, reference), c.minPsnr);
    }
}

} // namespace
