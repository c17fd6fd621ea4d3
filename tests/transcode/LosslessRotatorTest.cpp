/*
 * Tests a rotator that copies a movie's packets into an MP4 and turns only its display matrix.
 * Fixtures are built with ffmpeg command lines. Save drives a rotator through Initialize and
 * ProcessSample until progress reaches 1000. Facts, PacketHashes and ShownPictures then use
 * ffprobe and ffmpeg to compare source and output by stream facts, packet bytes and shown frames.
 * One parameterized test runs every fixture through one to three quarter turns, and the
 * TurnDisplayMatrix tests check the matrix arithmetic, including saturation. The rest cover
 * refused inputs, outputs that alias the input or cannot be written, and cancellation halfway.
 */
#include "transcode/LosslessRotator.h"

#include "platform/media/DisplayOrientation.h"
#include "tests/support/DisplayMatrixMovie.h"
#include "tests/support/TestSupport.h"

extern "C" {
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::BuiltFixture;
using testsupport::DisplayMatrixFixture;
using testsupport::DisplayMatrixRecipe;
using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// A text file in the fixture folder (chapters, subtitles).
std::string TextFixture(const std::string& name, const std::string& text)
{
    // BuiltFixture passes the target path to the lambda, which writes the text and reports
    // success.
    return BuiltFixture(name, [&](const std::string& path) {
        std::ofstream(path) << text;
        return true;
    });
}

std::string Chapters()
{
    // Two one-second chapters in milliseconds (TIMEBASE 1/1000), so the copy's chapter list can be
    // compared line for line with the source's.
    return TextFixture("lossless_chapters.txt", ";FFMETADATA1\n"
                                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Arrival\n"
                                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Beach\n");
}

std::string Subtitles()
{
    // Both cues end before the two-second mark, so -shortest keeps them in every fixture that uses
    // them.
    return TextFixture("lossless_subtitles.srt", "1\n00:00:00,200 --> 00:00:00,900\nHello\n\n"
                                                 "2\n00:00:01,100 --> 00:00:01,800\nWorld\n");
}

// H.264 + AAC in MP4 with the things a lossless copy must keep: tags, a
// French sound track, MP4's own subtitles, chapters and cover art.
std::string Mp4Movie()
{
    // Input 0 is the picture, 1 the sound, 2 a one-frame red image stored as PNG cover art
    // (attached_pic), 3 the subtitles as mov_text, and 4 the chapters via -map_chapters.
    return Fixture("lossless_h264_aac.mp4",
                   "-f lavfi -i testsrc2=size=360x240:rate=25:duration=2 "
                   "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                   "-f lavfi -i color=red:size=64x48:duration=0.04 -i " + ShellQuote(Subtitles()) +
                   " -f ffmetadata -i " + ShellQuote(Chapters()) +
                   " -map 0:v -map 1:a -map 2:v -map 3:s -map_chapters 4 -c:v:0 libx264 -pix_fmt yuv420p "
                   "-c:v:1 png -disposition:v:1 attached_pic -c:a aac -c:s mov_text "
                   "-metadata title=Holiday -metadata comment='At the sea' "
                   "-metadata creation_time=2024-05-01T10:00:00Z -metadata location=+48.8577+002.2950/ "
                   "-metadata:s:a:0 language=fra -shortest");
}

// 10-bit HEVC in MOV as a phone writes it: turned 90° by its display matrix.
std::string HevcSource()
{
    // The untouched phone-style source; HevcTurnedMovie and HevcMirroredMovie each derive a
    // fixture from it with a display matrix.
    return Fixture("lossless_hevc10.mov",
                   "-f lavfi -i testsrc2=size=540x304:rate=30:duration=2 "
                   "-f lavfi -i sine=frequency=330:sample_rate=48000:duration=2 "
                   "-c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p10le "
                   "-tag:v hvc1 -c:a aac -shortest");
}

// A 90-degree clockwise matrix, optionally mirrored, plus container tags and a video-stream
// language that the copy must carry over.
DisplayMatrixRecipe PhoneSpec(bool mirror)
{
    DisplayMatrixRecipe recipe;
    recipe.clockwiseDegrees = 90;
    recipe.mirror = mirror;
    recipe.tags = {{"creation_time", "2023-07-14T18:30:00Z"}, {"location", "+51.5007-000.1246/"}};
    recipe.videoTags = {{"language", "eng"}};
    return recipe;
}

std::string HevcTurnedMovie()
{
    return DisplayMatrixFixture("lossless_hevc10_90.mov", HevcSource(), PhoneSpec(false));
}

std::string HevcMirroredMovie()
{
    return DisplayMatrixFixture("lossless_hevc10_90_mirror.mov", HevcSource(), PhoneSpec(true));
}

std::string AviMovie()
{
    return Fixture("lossless_mpeg4_mp3.avi",
                   "-f lavfi -i testsrc2=size=352x288:rate=25:duration=2 "
                   "-f lavfi -i sine=frequency=500:sample_rate=44100:duration=2 "
                   "-c:v mpeg4 -q:v 4 -c:a libmp3lame -shortest");
}

std::string MkvMovie()
{
    return Fixture("lossless_h264_srt.mkv",
                   "-f lavfi -i testsrc2=size=540x360:rate=24:duration=2 "
                   "-f lavfi -i sine=frequency=600:sample_rate=48000:duration=2 -i " + ShellQuote(Subtitles()) +
                   " -map 0 -map 1 -map 2 -c:v libx264 -pix_fmt yuv420p -bf 2 -c:a aac -c:s srt "
                   "-metadata title=Party -shortest");
}

// Loops until the first failure or until progress reaches 1000, and returns the last HRESULT.
// Along the way it checks the progress rules: 0 after Initialize, never decreasing, at least 1
// after each step, and 1000 only with a successful result.
HRESULT Save(const std::string& input, const std::string& output, int rotation)
{
    TranscodeJob job(input, output, rotation, TranscodeKind::LosslessTurn);
    LosslessRotator rotator(&job);
    HRESULT hr = rotator.Initialize();
    EXPECT_EQ(rotator.GetProgress(), 0u);
    uint32_t last = 0;
    while (SUCCEEDED(hr) && rotator.GetProgress() < 1000) {
        hr = rotator.ProcessSample();
        const uint32_t progress = rotator.GetProgress();
        EXPECT_GE(progress, last);
        EXPECT_TRUE(progress >= 1 && (progress <= 999 || SUCCEEDED(hr))) << progress;
        last = progress;
    }
    return hr;
}

// Drops trailing line ends so that a tool's one-line output compares as plain text.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// What ffprobe reports of a movie, one "key=value" line each (ffprobe's flat form).
std::vector<std::string> ProbeLines(const std::string& path)
{
    std::string output;
    RunCommand("ffprobe -v error -count_packets -show_streams -show_format -show_chapters -of flat " +
                   ShellQuote(path),
               &output);
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts the output at each newline; text after the last newline is not returned.
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The facts a lossless copy keeps, in the file's stream order: per stream its
// type, codec, packet count, cover-art flag and language; the container's
// duration and tags; the chapters. Data streams (a chapter track)
// and the streams in `leftOut` are not counted.
struct MovieFacts {
    // One summary string per kept stream, shaped like "audio aac packets=N cover=0 language=fra".
    std::vector<std::string> streams;
    std::map<std::string, std::string> tags;
    double duration = 0;
    std::vector<std::string> chapters;
    int rotation = 0; // ffprobe's display rotation of the first video stream
};

MovieFacts Facts(const std::string& path, const std::vector<std::string>& leftOut = {})
{
    std::map<int, std::map<std::string, std::string>> streams;
    MovieFacts facts;
    // Captures the stream index, the key and the value without its quotes; for example
    // streams.stream.1.codec_name="aac" gives 1, codec_name and aac.
    const std::regex streamLine(R"re(streams\.stream\.(\d+)\.([a-z_.0-9]+)="?([^"]*)"?)re");
    const std::regex formatTag(R"re(format\.tags\.([a-z_]+)="([^"]*)")re");
    std::smatch m;
    for (const std::string& line : ProbeLines(path)) {
        if (std::regex_match(line, m, streamLine)) {
            streams[std::stoi(m[1])][m[2]] = m[3];
        } else if (std::regex_match(line, m, formatTag)) {
            facts.tags[m[1]] = m[2];
        } else if (line.rfind("format.duration=", 0) == 0) {
            // Skipping 17 characters passes the 16 of "format.duration=" and the opening quote of
            // the flat form's value.
            facts.duration = std::atof(line.c_str() + 17);
        } else if (line.rfind("chapters.", 0) == 0) {
            facts.chapters.push_back(line);
        }
    }
    bool firstVideo = true;
    // The std::map iterates by stream index, so facts.streams keeps the file's stream order.
    for (auto& [index, s] : streams) {
        const std::string type = s["codec_type"];
        if (type == "data" || std::find(leftOut.begin(), leftOut.end(), s["codec_name"]) != leftOut.end()) {
            continue;
        }
        if (type == "video" && firstVideo) {
            firstVideo = false;
            // Only the first video stream's rotation counts; a cover-art stream that comes later
            // does not replace it.
            facts.rotation = std::atoi(s["side_data_list.side_data.0.rotation"].c_str());
        }
        // MP4 says "und" where other containers say nothing.
        const std::string language = s["tags.language"].empty() ? "und" : s["tags.language"];
        // Every fact is folded into one string, so comparing the two vectors checks type, codec,
        // packet count, cover flag and language together.
        facts.streams.push_back(type + " " + s["codec_name"] + " packets=" + s["nb_read_packets"] +
                                " cover=" + s["disposition.attached_pic"] + " language=" + language);
    }
    // What the container, not the movie, says: its brand and the program that
    // wrote it (the MP4 writer names itself, and has no field for an AVI's).
    for (const char* dropped : {"encoder", "software", "major_brand", "minor_version", "compatible_brands"}) {
        // These tags describe the writing container, not the movie, so the source and the copy
        // would differ in them legitimately.
        facts.tags.erase(dropped);
    }
    return facts;
}

// Packet hashes of the chosen streams, copied without decoding.
std::string PacketHashes(const std::string& path, const std::string& map)
{
    std::string output;
    // With -c copy and the streamhash muxer, each stream is hashed from its packets, so equal
    // output means identical packet bytes in each stream.
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map " + map +
                   " -c copy -f streamhash -hash md5 - 2>&1",
               &output);
    return Trimmed(output);
}

// MD5 of the first frames as a player shows them: `filters` after decoding,
// and the display matrix applied unless `raw`.
std::string ShownPictures(const std::string& path, const std::string& filters, bool raw)
{
    std::string output;
    // With raw, -noautorotate keeps ffmpeg from applying the display matrix, so the frames come
    // out as stored and the caller's filters alone decide how they turn.
    RunCommand("ffmpeg -nostdin -v error " + std::string(raw ? "-noautorotate " : "") + "-i " + ShellQuote(path) +
                   " -map 0:v:0 " + (filters.empty() ? "" : "-vf " + filters + " ") +
                   "-frames:v 8 -f md5 - 2>&1",
               &output);
    return Trimmed(output);
}

// The filter that turns a picture clockwise by quarter turns.
std::string TurnFilter(int quarterTurns)
{
    // Reduces any count to 0..3: -1 gives 3 (counterclockwise), 5 gives 1, and 0 or 4 give no
    // filter.
    switch ((quarterTurns % 4 + 4) % 4) {
    case 1: return "transpose=clock";
    case 2: return "hflip,vflip";
    case 3: return "transpose=cclock";
    default: return "";
    }
}

// Joins the non-empty filters with commas; if all are empty it returns "null", ffmpeg's
// pass-through filter.
std::string Chain(std::vector<std::string> filters)
{
    std::string chain;
    for (const std::string& f : filters) {
        if (!f.empty()) {
            chain += (chain.empty() ? "" : ",") + f;
        }
    }
    return chain.empty() ? "null" : chain;
}

// True when the two angles differ by a multiple of 360, for example -90 and 270.
bool SameAngle(int a, int b)
{
    return ((a - b) % 360 + 360) % 360 == 0;
}

struct Movie {
    std::string label;
    std::function<std::string()> make;
    int clockwiseDegrees; // of the source's own display matrix
    bool mirror;
};

class LosslessRotatorMovies : public testing::TestWithParam<Movie> {};

TEST_P(LosslessRotatorMovies, CopiesEveryPacketAndTurnsOnlyTheMatrix)
{
    const Movie& movie = GetParam();
    const std::string source = movie.make();
    ASSERT_FALSE(source.empty());
    // Subtitles other than MP4's own cannot come along.
    const MovieFacts sourceFacts = Facts(source, {"subrip"});
    // Rotation as ffprobe reports it is the negative of the clockwise turn shown, so a 90-degree
    // clockwise matrix must read as -90 or an equal angle.
    EXPECT_TRUE(SameAngle(sourceFacts.rotation, -movie.clockwiseDegrees)) << sourceFacts.rotation;
    const bool carriesSubtitles =
        std::find_if(sourceFacts.streams.begin(), sourceFacts.streams.end(), [](const std::string& stream) {
            return stream.rfind("subtitle mov_text", 0) == 0;
        }) != sourceFacts.streams.end();
    // 0:V selects video streams that are not attached pictures, so cover art stays out of the
    // hashes; a? keeps sources without sound valid.
    const std::string copied = carriesSubtitles ? "0:V -map 0:a? -map 0:s" : "0:V -map 0:a?";
    const std::string sourceHashes = PacketHashes(source, copied);

    for (int rotation = 1; rotation <= 3; ++rotation) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        TempDir dir;
        const std::string output = dir.File("turned.mp4");
        // Each turn writes into its own empty folder, so the final count of one file checks only
        // that save.
        ASSERT_EQ(Save(source, output, rotation), S_OK);

        // Pictures, sound and subtitles are the source's own bytes, packet for packet.
        EXPECT_EQ(PacketHashes(output, copied), sourceHashes);
        const MovieFacts facts = Facts(output);
        // The display rotation as other players read it: turned clockwise.
        EXPECT_TRUE(SameAngle(facts.rotation, sourceFacts.rotation - 90 * rotation)) << facts.rotation;
        // And what they show: the source as shown, then the user's turn.
        const std::string expected =
            movie.mirror ? Chain({TurnFilter(movie.clockwiseDegrees / 90), "hflip", TurnFilter(rotation)})
                         : Chain({TurnFilter(movie.clockwiseDegrees / 90 + rotation)});
        // For the mirrored 90-degree source with one turn, expected is
        // transpose=clock,hflip,transpose=clock. For the plain 90-degree source with one turn,
        // TurnFilter(2) gives hflip,vflip.
        EXPECT_EQ(ShownPictures(output, "", false), ShownPictures(source, expected, true)) << expected;

        EXPECT_EQ(facts.streams, sourceFacts.streams);
        // Allows 0.05 s of container rounding between the two durations.
        EXPECT_NEAR(facts.duration, sourceFacts.duration, 0.05);
        // Every tag of the source, with its value (MP4 may add another spelling).
        for (const auto& [key, value] : sourceFacts.tags) {
            // A tag the copy lacks shows up as "(missing)" in the failure instead of being
            // inserted by operator[].
            EXPECT_EQ(facts.tags.count(key) != 0 ? facts.tags.at(key) : "(missing)", value) << key;
        }
        EXPECT_EQ(facts.chapters, sourceFacts.chapters);
        // Only the finished file is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

// Each fixture's label becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Sources, LosslessRotatorMovies,
    testing::Values(Movie {"H264AacMp4", Mp4Movie, 0, false}, Movie {"Hevc10Mov90", HevcTurnedMovie, 90, false},
                    Movie {"Hevc10Mov90Mirrored", HevcMirroredMovie, 90, true},
                    Movie {"Mpeg4Mp3Avi", AviMovie, 0, false}, Movie {"H264SrtMkv", MkvMovie, 0, false}),
    [](const testing::TestParamInfo<Movie>& info) { return info.param.label; });

TEST(TurnDisplayMatrix, QuarterTurnsComposeWithTheSourceMatrix)
{
    // Clockwise degrees shown; av_display_rotation_get reports the negative.
    const struct {
        int sourceDegrees;
        int turns;
        int shownDegrees;
    } cases[] = {{0, 1, 90}, {0, 2, 180}, {0, 3, 270}, {0, 4, 0}, {90, 1, 180}, {90, 3, 0}, {270, 2, 90}, {180, -1, 90}};
    // Turns add 90 degrees clockwise each: {90, 3} gives 360, which is 0, and {180, -1} turns back
    // to 90.
    for (const auto& c : cases) {
        int32_t source[9];
        av_display_rotation_set(source, c.sourceDegrees);
        const DisplayMatrix turned = TurnDisplayMatrix(source, c.turns);
        // The reported angle is the negative of the shown one, so their sum must be a multiple of
        // 360; std::remainder maps it into -180..180, where it must be zero.
        EXPECT_NEAR(std::remainder(av_display_rotation_get(turned.data()) + c.shownDegrees, 360.0), 0.0, 1e-9)
            << c.sourceDegrees << " + " << c.turns;
    }
    // No matrix counts as upright; a mirror stays a mirror (negative determinant).
    int32_t upright[9];
    av_display_rotation_set(upright, 0);
    // A null source matrix must give the same result as an explicit upright one.
    EXPECT_EQ(TurnDisplayMatrix(nullptr, 1), TurnDisplayMatrix(upright, 1));
    // Flips the upright matrix horizontally, which gives it a negative determinant.
    av_display_matrix_flip(upright, 1, 0);
    for (int turns = 0; turns < 4; ++turns) {
        const DisplayMatrix mirrored = TurnDisplayMatrix(upright, turns);
        // The 2x2 determinant is taken in 64-bit arithmetic so products of int32 entries cannot
        // overflow.
        EXPECT_LT(int64_t {mirrored[0]} * mirrored[4] - int64_t {mirrored[1]} * mirrored[3], 0) << turns;
        // The last entry must stay 1 << 30 after every turn.
        EXPECT_EQ(mirrored[8], 1 << 30);
    }
}

// A hostile file's matrix with its entries at the int32 limits: turned, they
// exceed int32 and are held at the limits, so the copy still shows the turn
// and the mirror the source showed, plus the program's turns.
TEST(TurnDisplayMatrix, EntriesAtTheInt32LimitsSaturate)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const std::array<int32_t, 4> scales[] = {
        {kMin, 0, 0, kMin}, {kMax, 0, 0, kMax}, {kMin, 0, 0, kMax}, {0, kMax, kMin, 0}, {0, kMin, kMin, 0},
    };
    for (const auto& scale : scales) {
        // The 2x2 part comes from the scale row, and the translation entries sit at the limits as
        // well.
        const int32_t source[9] = {scale[0], scale[1], 0, scale[2], scale[3], 0, kMin, kMax, 1 << 30};
        const DisplayOrientation before = ReadDisplayOrientation(source);
        for (int turns = 0; turns < 4; ++turns) {
            const DisplayMatrix turned = TurnDisplayMatrix(source, turns);
            const DisplayOrientation after = ReadDisplayOrientation(turned.data());
            const std::string label = std::to_string(scale[0]) + " " + std::to_string(scale[1]) + " " +
                std::to_string(scale[2]) + " " + std::to_string(scale[3]) + " + " + std::to_string(turns);
            // Turning must add exactly the requested quarter turns to the orientation read before,
            // reduced by QuarterTurns, and must keep the mirror flag.
            EXPECT_EQ(after.turns, QuarterTurns(before.turns + turns)) << label;
            EXPECT_EQ(after.mirror, before.mirror) << label;
        }
    }
}

std::string LogSince(size_t offset)
{
    const std::string log = testsupport::ReadFile(LogFilePath());
    return offset < log.size() ? log.substr(offset) : std::string();
}

TEST(LosslessRotator, RefusesWhatItCannotTurnAndLeavesNothing)
{
    struct Case {
        std::string label;
        std::function<std::string()> input;
        int rotation;
        std::string logLine;
    };
    // Each case must fail in both Initialize and ProcessSample, log its own reason, and write
    // nothing.
    const Case cases[] = {
        {"VP8", [] { return Fixture("lossless_vp8.webm", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                                                         "-c:v libvpx -b:v 300k"); },
         1, "MP4 cannot carry the video codec vp8"},
        {"WMV", [] { return Fixture("lossless_wmv2.wmv", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                                                         "-c:v wmv2"); },
         2, "MP4 cannot carry the video codec wmv2"},
        {"sound only", [] { return Fixture("lossless_sound_only.m4a", "-f lavfi -i sine=duration=1 -c:a aac"); },
         1, "No video stream to turn"},
        {"no turn", Mp4Movie, 0, "A lossless turn needs 1 to 3 quarter turns, not 0"},
        {"missing movie", [] { return std::string("/nonexistent/movie.mp4"); }, 1, "Cannot open movie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Only the log text written after this point is searched, so an earlier case's line cannot
        // satisfy this one.
        const size_t logOffset = testsupport::ReadFile(LogFilePath()).size();
        TranscodeJob job(c.input(), dir.File("turned.mp4"), c.rotation, TranscodeKind::LosslessTurn);
        {
            // The rotator is destroyed before the folder is checked, so any cleanup it does on
            // destruction has already run.
            LosslessRotator rotator(&job);
            EXPECT_TRUE(FAILED(rotator.Initialize()));
            EXPECT_TRUE(FAILED(rotator.ProcessSample()));
        }
        EXPECT_NE(LogSince(logOffset).find(c.logLine), std::string::npos) << LogSince(logOffset);
        // Not even a partial or temporary file may remain.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(LosslessRotator, NeverWritesTheInputNorIntoAFolderItMayNotWrite)
{
    TempDir dir;
    const std::string movie = dir.File("movie.mp4");
    std::filesystem::copy_file(Mp4Movie(), movie);
    const std::string before = testsupport::ReadFile(movie);
    std::filesystem::create_hard_link(movie, dir.File("link.mp4"));
    std::filesystem::create_symlink(movie, dir.File("symlink.mp4"));
    // Four spellings of the input path: the file itself, a hard link, a symlink, and a path
    // through "./".
    for (const std::string& output : {movie, dir.File("link.mp4"), dir.File("symlink.mp4"),
                                      dir.path().string() + "/./movie.mp4"}) {
        EXPECT_TRUE(FAILED(Save(movie, output, 1))) << output;
    }
    EXPECT_EQ(testsupport::ReadFile(movie), before);
    // Only the movie, the hard link and the symlink remain, so no save created a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);

    const std::filesystem::path locked = testsupport::UnwritableFolder(dir);
    // Saving into an unwritable folder must fail and leave no output file behind.
    EXPECT_TRUE(FAILED(Save(movie, (locked / "turned.mp4").string(), 1)));
    EXPECT_FALSE(std::filesystem::exists(locked / "turned.mp4"));
}

TEST(LosslessRotator, CancelledHalfWayLeavesNothingAndKeepsAnExistingOutput)
{
    const std::string movie = Fixture("lossless_h264_6s.mp4",
                                      "-f lavfi -i testsrc2=size=640x360:rate=30:duration=6 "
                                      "-f lavfi -i sine=duration=6 -c:v libx264 -preset ultrafast -c:a aac -shortest");
    TempDir dir;
    const std::string output = dir.File("turned.mp4");
    // An existing output that a cancelled save must leave as it is.
    std::ofstream(output) << "older copy";
    {
        TranscodeJob job(movie, output, 1, TranscodeKind::LosslessTurn);
        LosslessRotator rotator(&job);
        ASSERT_EQ(rotator.Initialize(), S_OK);
        // Stops at the halfway mark of 500, then leaves scope without finishing, which is the
        // cancellation.
        while (rotator.GetProgress() < 500) {
            ASSERT_EQ(rotator.ProcessSample(), S_OK);
        }
        EXPECT_LT(rotator.GetProgress(), 1000u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1); // the new file has no name yet
    }
    // The older copy survives both the cancelled save and the destruction of its rotator.
    EXPECT_EQ(testsupport::ReadFile(output), "older copy");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Finished, it replaces that file; the new file gets the mode new files get.
    ASSERT_EQ(Save(movie, output, 1), S_OK);
    // The finished save replaces the older copy with the source's own video packets.
    EXPECT_EQ(PacketHashes(output, "0:v:0"), PacketHashes(movie, "0:v:0"));
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    // umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The output gets the default new-file mode: 0666 with the umask bits removed, for example
    // umask 022 gives 0644.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

} // namespace
