// The command line for scripts: the real program saving movies with --turn,
// with no display, no graphics platform and no sound server.

#include "tests/support/DisplayMatrixMovie.h"
#include "tests/support/SoundTrackMovies.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

using testsupport::ShellQuote;

// Without a display: a graphics platform asked for anyway (xcb) would make any
// start of the window fail, so a batch that works needed none.
const std::string kNoDesktop = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb PULSE_SERVER=/nonexistent ";

// Filled by RunBatch; exitCode stays -1 only if no status was read, errors and output hold the
// program's stderr and stdout as written to files.
struct BatchRun {
    int exitCode = -1;
    std::string errors;
    std::string output;
};

BatchRun RunBatch(const testsupport::TempDir& state, const std::string& arguments)
{
    BatchRun run;
    std::string status;
    testsupport::RunCommand("XDG_STATE_HOME=" + ShellQuote(state.path().string()) + " " + kNoDesktop +
                                "timeout 120 " + ShellQuote(PIVORA_BINARY) + " " + arguments + " >" +
                                ShellQuote(state.File("stdout.txt")) + " 2>" + ShellQuote(state.File("stderr.txt")) +
                                "; echo $?",
                            &status);
    run.exitCode = std::stoi(status);
    run.errors = testsupport::ReadFile(state.File("stderr.txt"));
    run.output = testsupport::ReadFile(state.File("stdout.txt"));
    return run;
}

// What ffprobe says of the first video stream: "WxH" and, when it has one, " rotation=R".
std::string VideoFacts(const std::string& path)
{
    // ffprobe prints one key=value line per entry here, for example "width=641", "height=359" and,
    // with a display matrix, "rotation=-90".
    std::string text;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height:"
                            "stream_side_data=rotation -of default=nw=1:nk=0 " +
                                ShellQuote(path),
                            &text);
    std::map<std::string, std::string> values;
    // Splits the text at newlines and keeps the lines that have '='; a later key overwrites an
    // earlier one.
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        // The last line may have no newline: find gives npos, substr takes the rest, and start
        // jumps to the end so the loop stops.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // For example width 641 and height 359 give "641x359". A missing key is read as empty, which
    // gives "x".
    std::string facts = values["width"] + "x" + values["height"];
    if (values.count("rotation") != 0) {
        facts += " rotation=" + values["rotation"];
    }
    return facts;
}

// Only the names directly in the folder, as a set, so that comparisons ignore order and catch any
// stray or half-written file.
std::set<std::string> FileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Copies a fixture into `folder` under `name`, so that outputs beside it land there.
std::string Place(const std::string& fixture, const std::filesystem::path& folder, const std::string& name)
{
    // copy_file with default options throws if the target exists, so each name can be placed only
    // once per folder.
    const std::filesystem::path path = folder / name;
    std::filesystem::copy_file(fixture, path);
    return path.string();
}

std::string Hd720Movie()
{
    return testsupport::Fixture("batch_1280x720.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.6 "
                                                      "-f lavfi -i sine=frequency=440:duration=0.6 "
                                                      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
}

// Both sides are odd. The expected results show each odd side dropping to the even number below
// once the movie is re-encoded: turned a quarter it becomes 358x640, turned half it becomes
// 640x358.
std::string OddMovie()
{
    return testsupport::Fixture("batch_641x359.mp4", "-f lavfi -i testsrc=size=641x359:rate=25:duration=0.6 "
                                                     "-c:v libx264 -preset ultrafast -pix_fmt yuv444p");
}

// Stored 320x240, shown turned a quarter clockwise, as a phone held upright records.
std::string PhoneMovie()
{
    // The stored file is made first, then a copy carrying a 90-degree clockwise display matrix, so
    // players show it as 240x320.
    const std::string stored = testsupport::Fixture(
        "batch_320x240.mp4", "-f lavfi -i testsrc=size=320x240:rate=25:duration=0.6 -c:v libx264 -preset ultrafast "
                             "-pix_fmt yuv420p");
    testsupport::DisplayMatrixRecipe recipe;
    recipe.clockwiseDegrees = 90;
    return testsupport::DisplayMatrixFixture("batch_320x240_90.mp4", stored, recipe);
}

// One run turns three movies a quarter clockwise, writing each NAME.rotated.mp4 beside its source
// with nothing on stdout. A second run with the same movies must leave those files alone and add
// numbered copies. The expected sizes follow from the turn: 1280x720 becomes 720x1280; the odd
// 641x359 becomes 358x640; the phone movie, shown 240x320, gets a further quarter turn to 320x240
// with the matrix baked into the pixels.
TEST(Batch, ThreeMoviesTurnedWithoutADisplayAndAgainBesideThem)
{
    testsupport::TempDir dir;
    testsupport::TempDir state;
    const std::string movies = ShellQuote(Place(Hd720Movie(), dir.path(), "hd.mp4")) + " " +
                               ShellQuote(Place(OddMovie(), dir.path(), "odd.mp4")) + " " +
                               ShellQuote(Place(PhoneMovie(), dir.path(), "phone.mp4"));
    const BatchRun first = RunBatch(state, "--turn 90 " + movies);
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(first.output, "");
    const struct {
        std::string name;
        std::string facts;
    } expected[] = {{"hd.rotated.mp4", "720x1280"}, {"odd.rotated.mp4", "358x640"}, {"phone.rotated.mp4", "320x240"}};
    std::map<std::string, std::string> firstBytes;
    for (const auto& e : expected) {
        EXPECT_EQ(VideoFacts(dir.File(e.name)), e.facts) << e.name;
        // Not a terminal: a line when each starts and when it ends.
        EXPECT_NE(first.errors.find("Saving " + dir.File(e.name.substr(0, e.name.find('.')) + ".mp4") + " as " +
                                    dir.File(e.name) + "\n"),
                  std::string::npos)
            << first.errors;
        EXPECT_NE(first.errors.find(" as " + dir.File(e.name) + "\n"), std::string::npos) << first.errors;
        // Kept so that, after the second run, the first outputs can be shown to be byte for byte
        // unchanged.
        firstBytes[e.name] = testsupport::ReadFile(dir.File(e.name));
    }

    // Again: new copies beside the first ones, which stay as they were.
    const BatchRun second = RunBatch(state, "--turn=90 " + movies);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    // A taken name gets " (2)" before the extension, so the folder then holds three sources, three
    // first outputs and three copies.
    EXPECT_EQ(FileNames(dir.path()),
              (std::set<std::string> {"hd.mp4", "odd.mp4", "phone.mp4", "hd.rotated.mp4", "odd.rotated.mp4",
                                      "phone.rotated.mp4", "hd.rotated (2).mp4", "odd.rotated (2).mp4",
                                      "phone.rotated (2).mp4"}));
    for (const auto& e : expected) {
        EXPECT_EQ(testsupport::ReadFile(dir.File(e.name)), firstBytes[e.name]) << e.name;
        // Drops the four characters ".mp4" and adds " (2).mp4": for example "hd.rotated.mp4" gives
        // "hd.rotated (2).mp4".
        const std::string copy = e.name.substr(0, e.name.size() - 4) + " (2).mp4";
        EXPECT_EQ(VideoFacts(dir.File(copy)), e.facts) << copy;
        // The source path is rebuilt from the output name up to its first dot: "hd.rotated.mp4"
        // gives "hd" and then "hd.mp4".
        EXPECT_NE(second.errors.find("Saved " + dir.File(e.name.substr(0, e.name.find('.')) + ".mp4") + " as " +
                                     dir.File(copy) + "\n"),
                  std::string::npos)
            << second.errors;
    }
}

// Four movies in order: one good, one cut short, one that does not exist, and another good one.
// The failures must not stop the later movie. They are named on stderr, and the run ends with
// status 1, which is not the 2 used for command-line errors. Only the two good movies reach the
// output folder.
TEST(Batch, ABrokenMovieFailsByNameAndTheOthersAreSaved)
{
    testsupport::TempDir dir;
    testsupport::TempDir state;
    const std::string broken = dir.File("broken.mp4");
    {
        // The start of a real movie, cut off: it opens as an MP4 and cannot be read.
        const std::string whole = testsupport::ReadFile(OddMovie());
        FILE* file = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Keeps the first third of the bytes (integer division), so the file starts like an MP4
        // but its data ends early.
        std::fwrite(whole.data(), 1, whole.size() / 3, file);
        std::fclose(file);
    }
    std::filesystem::create_directory(dir.path() / "out");
    const BatchRun run = RunBatch(state, "--turn 180 --output-dir " + ShellQuote(dir.File("out")) + " " +
                                             ShellQuote(Place(OddMovie(), dir.path(), "first.mp4")) + " " +
                                             ShellQuote(broken) + " " + ShellQuote(dir.File("missing.mp4")) + " " +
                                             ShellQuote(Place(PhoneMovie(), dir.path(), "last.mp4")));
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(FileNames(dir.path() / "out"), (std::set<std::string> {"first.rotated.mp4", "last.rotated.mp4"}));
    EXPECT_EQ(VideoFacts(dir.File("out/first.rotated.mp4")), "640x358");
    // Shown 240x320; half a turn more keeps that, with the matrix baked in.
    EXPECT_EQ(VideoFacts(dir.File("out/last.rotated.mp4")), "240x320");
    // Each failure is reported with the same "pivora: cannot save PATH: " prefix, followed by its
    // reason.
    for (const std::string& failed : {broken, dir.File("missing.mp4")}) {
        EXPECT_NE(run.errors.find("pivora: cannot save " + failed + ": "), std::string::npos) << run.errors;
    }
    // For a path that does not exist, the reason is the system's wording for that error.
    EXPECT_NE(run.errors.find("pivora: cannot save " + dir.File("missing.mp4") + ": No such file or directory"),
              std::string::npos)
        << run.errors;
}

// With --lossless the pictures keep their stored 641x359 and only a rotation tag is written. This
// holds even though the sides are odd, because no re-encode takes place.
TEST(Batch, LosslessTurnWritesTheRotationTag)
{
    testsupport::TempDir dir;
    testsupport::TempDir state;
    const std::string movie = Place(OddMovie(), dir.path(), "odd.mp4");
    const BatchRun run = RunBatch(state, "--lossless --turn 90 " + ShellQuote(movie));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Stored as it was; players turn it a quarter clockwise (ffprobe reports the negative).
    EXPECT_EQ(VideoFacts(dir.File("odd.rotated.mp4")), "641x359 rotation=-90");
}

// The movie is still saved with status 0, and the finished line ends with "(without sound)" to say
// the sound was left out.
TEST(Batch, ASaveThatLeftTheSoundOutSaysSo)
{
    testsupport::TempDir dir;
    testsupport::TempDir state;
    const std::string movie = Place(testsupport::EmptySoundTrackTs(), dir.path(), "cut.ts");
    const BatchRun run = RunBatch(state, "--turn 90 " + ShellQuote(movie));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("Saved " + movie + " as " + dir.File("cut.rotated.mp4") + " (without sound)"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(VideoFacts(dir.File("cut.rotated.mp4")), "240x320");
}

// --turn 0 bakes an existing display matrix into the pixels and skips a movie that has none,
// writing no file for it. For the phone movie the result is 240x320 with no "rotation=" part, so
// no tag is left behind.
TEST(Batch, TurnZeroBakesADisplayMatrixAndSkipsAnUprightMovie)
{
    testsupport::TempDir dir;
    testsupport::TempDir state;
    const std::string upright = Place(OddMovie(), dir.path(), "upright.mp4");
    const std::string phone = Place(PhoneMovie(), dir.path(), "phone.mp4");

    BatchRun run = RunBatch(state, "--turn 0 " + ShellQuote(upright));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("Skipped " + upright + ": already upright\n"), std::string::npos) << run.errors;
    EXPECT_EQ(FileNames(dir.path()), (std::set<std::string> {"upright.mp4", "phone.mp4"}));

    run = RunBatch(state, "--turn 0 " + ShellQuote(phone));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(VideoFacts(dir.File("phone.rotated.mp4")), "240x320");
}

// Each bad command line ends with status 2, and nothing is written beside the movie. The usage
// text follows the problem for a wrong value or missing movies, but not for a missing output
// folder.
TEST(Batch, WrongCommandLinesAreUsageErrors)
{
    testsupport::TempDir dir;
    testsupport::TempDir state;
    const std::string movie = ShellQuote(Place(OddMovie(), dir.path(), "odd.mp4"));
    const std::string usage = "Usage: pivora [--help | --version] [MOVIE...]\n"
                              "       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...\n";
    const struct {
        std::string arguments;
        std::string problem;
    } cases[] = {
        {"--turn 45 " + movie, "pivora: --turn takes 90, 180, 270, -90 or 0 degrees, not '45'\n" + usage},
        {"--turn 90", "pivora: --turn needs at least one movie\n" + usage},
        {"--turn 90 --output-dir " + ShellQuote(dir.File("none")) + " " + movie,
         "pivora: the output folder " + dir.File("none") + " is not a folder\n"},
    };
    // Each case runs separately with the same state folder; only the status and the presence of
    // the message are checked.
    for (const auto& c : cases) {
        const BatchRun run = RunBatch(state, c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << c.arguments << ": " << run.errors;
    }
    EXPECT_EQ(FileNames(dir.path()), std::set<std::string> {"odd.mp4"});
}

// Each of three signals is sent while the first of two saves runs. The program must end with the
// shell's status for that signal, report the cancel with the signal's name, not start the second
// save, and leave no output file. The script starts the program in the background, polls stderr
// for "Saving " up to 600 times 0.05 s (about 30 s), waits one second more, sends the signal and
// prints the status that wait returns.
TEST(Batch, ASignalCancelsTheRunningSaveAndLeavesNothing)
{
    // Long enough that the save is still running a second after it started.
    const std::string movie = testsupport::Fixture(
        "batch_640x480_20s.mp4", "-f lavfi -i testsrc2=size=640x480:rate=30:duration=20 "
                                 "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    // The std::map orders the runs by signal number, and the name is the text the cancel message
    // must contain.
    const std::map<int, std::string> names = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signalNumber, name] : names) {
        SCOPED_TRACE(signalNumber);
        testsupport::TempDir dir;
        testsupport::TempDir state;
        const std::string placed = Place(movie, dir.path(), "long.mp4");
        const std::string errors = state.File("stderr.txt");
        // Job control on, so that the program is not started with SIGINT ignored
        // as a script's background command is.
        const std::string script =
            "set -m; XDG_STATE_HOME=" + ShellQuote(state.path().string()) + " " + kNoDesktop +
            ShellQuote(PIVORA_BINARY) + " --turn 90 " + ShellQuote(placed) + " " + ShellQuote(placed) + " 2>" +
            ShellQuote(errors) + " & pid=$!; for i in $(seq 600); do grep -qs '^Saving ' " + ShellQuote(errors) +
            " && break; sleep 0.05; done; sleep 1; kill -" + std::to_string(signalNumber) +
            " $pid; wait $pid; echo $?";
        std::string status;
        testsupport::RunCommand("bash -c " + ShellQuote(script), &status);
        // A process killed by a signal reports 128 plus its number in the shell, for example 130
        // for SIGINT (2).
        EXPECT_EQ(std::stoi(status), 128 + signalNumber);
        const std::string text = testsupport::ReadFile(errors);
        EXPECT_NE(text.find("Cancelled " + placed + " (" + name + "): nothing was written\n"),
                  std::string::npos)
            << text;
        // The second movie never started.
        EXPECT_EQ(text.find("Saving ", text.find("Saving ") + 1), std::string::npos) << text;
        // Only the source is left, so the cancelled save wrote no partial file.
        EXPECT_EQ(FileNames(dir.path()), std::set<std::string> {"long.mp4"});
    }
}

} // namespace
