// The program as a user starts it: the real binary on the test display.

#include "tests/app/DesktopDriver.h"
#include "tests/support/StalledMount.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>

namespace {

using testsupport::ShellQuote;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
    std::string log;
    std::string inputOutput;
};

// Starts the program with `environment` (shell assignments) and `arguments`
// (shell words) while `input` (a shell command, which finds the program's log
// in $PIVORA_LOG) plays the user; returns when the program has ended.
ProgramRun RunProgram(const std::string& environment, const std::string& input, const std::string& arguments = "")
{
    testsupport::TempDir state;
    ProgramRun run;
    std::string status;
    std::thread program([&] {
        testsupport::RunCommand("XDG_STATE_HOME=" + ShellQuote(state.path().string()) + " " + environment +
                                    " timeout 60 " + ShellQuote(PIVORA_BINARY) + " " + arguments + " >" +
                                    ShellQuote(state.File("stdout.txt")) + " 2>" +
                                    ShellQuote(state.File("stderr.txt")) + "; echo $?",
                                &status);
    });
    testsupport::RunCommand("export PIVORA_LOG=" + ShellQuote(state.File("Pivora/log.txt")) + "; " + input +
                                " 2>/dev/null",
                            &run.inputOutput);
    program.join();
    run.exitCode = std::stoi(status);
    run.output = testsupport::ReadFile(state.File("stdout.txt"));
    run.errors = testsupport::ReadFile(state.File("stderr.txt"));
    run.log = testsupport::ReadFile(state.File("Pivora/log.txt"));
    return run;
}

const std::regex kStartLine("^\xEF\xBB\xBF" "Application started - [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}\n");
const std::regex kExitEnd("Application exit - [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}\n\n\n$");

TEST(Startup, NormalRunLogsStartAndExitAndEndsWithZero)
{
    // The window is found by its application id too; File > Exit ends the run.
    const ProgramRun run = RunProgram("", desktopdriver::FindWindowCommand("--class '^pivora$'") + " && " +
                                              desktopdriver::FocusCommand("Pivora") + " && xdotool key --delay 100 alt+f x");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::regex_search(run.log, kStartLine)) << run.log;
    EXPECT_TRUE(std::regex_search(run.log, kExitEnd)) << run.log;
}

TEST(Startup, LayoutFollowsTheDesktopDpi)
{
    // 144 DPI: 651 units become ceil(651 * 1.5) = 977 pixels, and Qt adds no scaling of its own.
    const ProgramRun run =
        RunProgram("QT_FONT_DPI=144", desktopdriver::FindWindowCommand("--name '^Pivora$'") +
                                      " && sleep 0.3 && xprop -id \"$w\" WM_NORMAL_HINTS && " +
                                          desktopdriver::FocusCommand("Pivora") + " && xdotool key --delay 100 alt+f x");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.log.find("DPI = 144.000000, 144.000000\n"), std::string::npos) << run.log;
    // The window may grow, never below the layout's minimum.
    EXPECT_NE(run.inputOutput.find("minimum size: 977 by "), std::string::npos) << run.inputOutput;
}

TEST(Startup, MissingComponentIsNamedAndNothingStarts)
{
    for (const char* component : {"libx264", "aac", "libGL.so.1"}) {
        // The box has the default caption; it is the program's only window.
        const ProgramRun run = RunProgram(std::string("PIVORA_TEST_MISSING_COMPONENT=") + component,
                                   desktopdriver::FindWindowCommand("--class '^pivora$'") +
                                       " && sleep 0.2 && xdotool windowfocus --sync \"$w\" key Return");
        EXPECT_EQ(run.exitCode, 0) << component;
        EXPECT_NE(run.errors.find(std::string("Required DLL '") + component + "' not found! Can't start up!"),
                  std::string::npos)
            << component << ": " << run.errors;
        // Only the start line: no window, no exit line.
        std::smatch start;
        ASSERT_TRUE(std::regex_search(run.log, start, kStartLine)) << run.log;
        EXPECT_EQ(start.length(0), static_cast<long>(run.log.size())) << run.log;
    }
}

// Waits (bounded) until the program's log has the line, as the user waits to see something.
std::string WaitForLogCommand(const std::string& line)
{
    return "timeout 50 bash -c " + ShellQuote("until grep -qsF " + ShellQuote(line) + " \"$PIVORA_LOG\"; do sleep 0.1; done");
}

std::string QuitCommand()
{
    return desktopdriver::FocusCommand("Pivora") + " && xdotool key --delay 100 alt+f x";
}

TEST(Startup, HelpVersionAndRefusedCommandLinesAnswerWithoutStarting)
{
    const std::string usage = "Usage: pivora [--help | --version] [MOVIE...]\n"
                              "       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...\n";
    const struct {
        std::string arguments;
        int exitCode;
        std::string output;
        std::string errors;
    } cases[] = {
        {"--version", 0, std::string("pivora ") + PIVORA_VERSION + "\n", ""},
        {"--help", 0, usage, ""},
        {"--fullscreen", 2, "", "pivora: unknown option '--fullscreen'\n" + usage},
        {"''", 2, "", "pivora: a movie's path is empty\n" + usage},
    };
    for (const auto& c : cases) {
        // No display is needed for any of these.
        const ProgramRun run = RunProgram("DISPLAY= QT_QPA_PLATFORM=xcb", "true", c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << c.arguments;
        EXPECT_EQ(run.output.empty(), c.output.empty()) << c.arguments;
        EXPECT_EQ(run.errors, c.errors) << c.arguments;
        EXPECT_EQ(run.log, "") << c.arguments;
    }
}

TEST(Startup, MovieOnTheCommandLineOpensAndPlays)
{
    const std::string movie = testsupport::Fixture("startup_320x240_1s_sound.mp4",
                                                   "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                                   "-f lavfi -i sine=frequency=440:duration=1 "
                                                   "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
    // Played to its end, then File > Exit.
    const ProgramRun run = RunProgram("", WaitForLogCommand("VideoPlayer::OnPlaybackEnded") + " && " + QuitCommand(),
                                      ShellQuote(movie));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const size_t loaded = run.log.find("VideoPlayer::OnLoaded\n");
    ASSERT_NE(loaded, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("VideoPlayer::OnPlaybackEnded\n", loaded), std::string::npos) << run.log;
    EXPECT_TRUE(std::regex_search(run.log, kExitEnd)) << run.log;
    // A quiet terminal: the log has it all.
    EXPECT_EQ(run.errors, "");
}

TEST(Startup, VerboseRunsCopyTheLogToTheTerminal)
{
    for (const char* way : {"PIVORA_VERBOSE=1|", "|--verbose"}) {
        const std::string environment = std::string(way).substr(0, std::string(way).find('|'));
        const std::string arguments = std::string(way).substr(std::string(way).find('|') + 1);
        const ProgramRun run = RunProgram(environment, desktopdriver::FindWindowCommand("--name '^Pivora$'") +
                                                           " && " + QuitCommand(), arguments);
        EXPECT_EQ(run.exitCode, 0) << way;
        EXPECT_NE(run.errors.find("Application started - "), std::string::npos) << way << ": " << run.errors;
    }
}

TEST(Startup, MissingMovieOnTheCommandLineIsReportedAsADropOfIt)
{
    // The error box is the program's second top-level window (the preview is a window inside the first).
    const std::string answerBox =
        "for i in $(seq 300); do ids=$(xdotool search --onlyvisible --maxdepth 1 --class '^pivora$'); "
        "[ $(echo $ids | wc -w) -ge 2 ] && break; sleep 0.1; done; "
        "for w in $ids; do [ \"$(xdotool getwindowname $w)\" != Pivora ] && box=$w; done; "
        "echo \"box: $(xdotool getwindowname $box)\" && sleep 0.2 && xdotool windowfocus --sync $box key Return";
    const ProgramRun run = RunProgram("", answerBox + " && " + QuitCommand(), "/no/such/movie.mp4");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.inputOutput.find("box: Cannot open the movie\n"), std::string::npos) << run.inputOutput;
    EXPECT_EQ(run.log.find("VideoPlayer::OnLoaded"), std::string::npos) << run.log;
    EXPECT_TRUE(std::regex_search(run.log, kExitEnd)) << run.log;
}

TEST(Startup, TerminationSignalDuringASaveEndsInOrderAndLeavesTheFolderAsItWas)
{
    // Long enough that the save is still running a second after it started.
    const std::string fixture = testsupport::Fixture(
        "batch_640x480_20s.mp4", "-f lavfi -i testsrc2=size=640x480:rate=30:duration=20 "
                                 "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    testsupport::TempDir dir;
    const std::string movie = dir.File("long.mp4");
    std::filesystem::copy_file(fixture, movie);
    const auto names = [&dir] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            found.insert(entry.path().filename().string());
        }
        return found;
    };
    const std::set<std::string> before = names();

    // Turned, saved through the dialog, and SIGTERM a second into the save; the
    // time from the signal until the process is gone is printed.
    const std::string input =
        desktopdriver::FindWindowCommand("--name '^long.mp4 — Pivora$'") + " && pid=$(xdotool getwindowpid \"$w\") && " +
        WaitForLogCommand("VideoPlayer::OnLoaded") + " && " + desktopdriver::FocusCommand("Pivora") +
        " && xdotool key Right ctrl+s && " + desktopdriver::FocusCommand("Save rotated movie as") +
        " && sleep 0.3 && xdotool key ctrl+a && xdotool type --delay 2 " + ShellQuote(dir.File("long.rotated.mp4")) +
        " && sleep 0.2 && xdotool key Return && " + WaitForLogCommand("New transcode starting") +
        " && sleep 1 && start=$(date +%s%N) && kill -TERM $pid && "
        "while kill -0 $pid 2>/dev/null; do sleep 0.01; done; echo \"ended after $(( ($(date +%s%N) - start) / 1000000 )) ms\"";
    const ProgramRun run = RunProgram("", input, ShellQuote(movie));
    EXPECT_EQ(run.exitCode, 128 + 15) << run.errors;
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(run.inputOutput, ended, std::regex("ended after ([0-9]+) ms"))) << run.inputOutput;
    EXPECT_LT(std::stoi(ended[1]), 1000) << run.inputOutput;
    // The signal named, then the preview shut down and the save's worker ended.
    const size_t received = run.log.find("Received SIGTERM: ending\n");
    ASSERT_NE(received, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("VideoPlayer::Shutdown()", received), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Trancode finished took", received), std::string::npos) << run.log;
    EXPECT_TRUE(std::regex_search(run.log, kExitEnd)) << run.log;
    EXPECT_EQ(names(), before);
}

// A movie on a mount that stops answering half-way: the preview waits in a
// read the kernel never ends, and the program still ends at once. Its process
// is only reaped once that read ends (the kernel waits for the file system),
// so the end is seen as its main thread's.
TEST(Startup, MovieOnAStalledMountClosesAtOnce)
{
    if (const std::string why = testsupport::StalledMount::Unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string movie = testsupport::StalledMount::Movie();
    testsupport::StalledMount mount(movie, "stalled.mp4", std::filesystem::file_size(movie) / 2);
    ASSERT_TRUE(mount.Mounted());
    // Past the first half's three seconds of pictures, File > Exit, and the
    // time until the main thread has ended (bounded). The mount is stopped in
    // the end however it went, so nothing is left hanging.
    const std::string quitAndTime =
        desktopdriver::FocusCommand("Pivora") + " && pid=$(pgrep -f -x " +
        ShellQuote(std::string(PIVORA_BINARY) + " " + mount.Path()) +
        ") && { [ ! -e " + ShellQuote(mount.StalledMarker()) + " ] || echo stalled; } && "
        "xdotool key alt+f && sleep 0.1 && start=$(date +%s%N) && xdotool key x && "
        "for i in $(seq 500); do grep -qs '^State:.*Z' /proc/$pid/task/$pid/status || [ ! -e /proc/$pid ] && break; "
        "sleep 0.01; done; echo \"ended after $((($(date +%s%N) - start) / 1000000)) ms\"";
    const ProgramRun run =
        RunProgram("", WaitForLogCommand("VideoPlayer::OnLoaded") + " && sleep 4 && " + quitAndTime + "; " +
                           mount.StopCommand(),
                   ShellQuote(mount.Path()));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.inputOutput.find("stalled\n"), std::string::npos) << "the preview never reached the stall";
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(run.inputOutput, ended, std::regex("ended after ([0-9]+) ms"))) << run.inputOutput;
#if defined(__SANITIZE_THREAD__)
    // The instrumented teardown alone takes about a second here; what fails
    // is a read that is waited for, and that never ends.
    constexpr int kEndMs = 3000;
#else
    constexpr int kEndMs = 1000;
#endif
    EXPECT_LT(std::stoi(ended[1]), kEndMs) << run.log;
    EXPECT_TRUE(std::regex_search(run.log, kExitEnd)) << run.log;
}

} // namespace
