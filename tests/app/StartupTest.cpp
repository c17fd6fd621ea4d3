// The program as a user starts it: the real binary on the test display.

#include "tests/app/DesktopDriver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

namespace {

using testsupport::ShellQuote;

struct ProgramRun {
    int exitCode = -1;
    std::string errors;
    std::string log;
    std::string inputOutput;
};

// Starts the program with `environment` (shell assignments) while `input`
// (a shell command) plays the user; returns when the program has ended.
ProgramRun RunProgram(const std::string& environment, const std::string& input)
{
    testsupport::TempDir state;
    ProgramRun run;
    std::string status;
    std::thread program([&] {
        testsupport::RunCommand("XDG_STATE_HOME=" + ShellQuote(state.path().string()) + " " + environment +
                                    " timeout 60 " + ShellQuote(PIVORA_BINARY) + " 2>" +
                                    ShellQuote(state.File("stderr.txt")) + "; echo $?",
                                &status);
    });
    testsupport::RunCommand(input + " 2>/dev/null", &run.inputOutput);
    program.join();
    run.exitCode = std::stoi(status);
    run.errors = testsupport::ReadFile(state.File("stderr.txt"));
    run.log = testsupport::ReadFile(state.File("Pivora/log.txt"));
    return run;
}

const std::regex kStartLine("^\xEF\xBB\xBF" "Application started - [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}\n");
const std::regex kExitEnd("Application exit - [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}\n\n\n$");

TEST(Startup, NormalRunLogsStartAndExitAndEndsWithZero)
{
    // The window is found by its application id too; File > Exit ends the run.
    const ProgramRun run = RunProgram("", "xdotool search --sync --onlyvisible --class '^pivora$' >/dev/null && " +
                                              desktopdriver::FocusCommand("Pivora") + " && xdotool key --delay 100 alt+f x");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::regex_search(run.log, kStartLine)) << run.log;
    EXPECT_TRUE(std::regex_search(run.log, kExitEnd)) << run.log;
}

TEST(Startup, LayoutFollowsTheDesktopDpi)
{
    // 144 DPI: 651 units become ceil(651 * 1.5) = 977 pixels, and Qt adds no scaling of its own.
    const ProgramRun run =
        RunProgram("QT_FONT_DPI=144", "w=$(xdotool search --sync --onlyvisible --name '^Pivora$' | head -n 1) && "
                                      "sleep 0.3 && xdotool getwindowgeometry \"$w\" && " +
                                          desktopdriver::FocusCommand("Pivora") + " && xdotool key --delay 100 alt+f x");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.log.find("DPI = 144.000000, 144.000000\n"), std::string::npos) << run.log;
    EXPECT_NE(run.inputOutput.find("Geometry: 977x"), std::string::npos) << run.inputOutput;
}

TEST(Startup, MissingComponentIsNamedAndNothingStarts)
{
    for (const char* component : {"libx264", "aac", "libGL.so.1"}) {
        // The box has the default caption; it is the program's only window.
        const ProgramRun run = RunProgram(std::string("PIVORA_TEST_MISSING_COMPONENT=") + component,
                                   "w=$(xdotool search --sync --onlyvisible --class '^pivora$' | head -n 1) && "
                                   "sleep 0.2 && xdotool windowfocus --sync \"$w\" key Return");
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

} // namespace
