/*
 * Tests the logging helpers against a real file. Each fixture points XDG_STATE_HOME at a fresh
 * temporary folder, so every test starts with no log and reads back exactly what it wrote. The
 * tests cover the first-write byte order mark, the length cut, the text written by the guard
 * macros, the time stamp layout, whole lines under concurrent writers, the error box limit, what
 * reaches standard error, and a folder that cannot be written.
 */
#include "util/Utils.h"

#include "util/LogVerbosity.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must run before any logging call in the test, since the expected log path below is built
        // from this folder.
        setenv("XDG_STATE_HOME", dir_.path().c_str(), 1);
        logPath_ = dir_.File("Pivora/log.txt");
    }
    std::string Log() const { return testsupport::ReadFile(logPath_); }

    testsupport::TempDir dir_;
    std::string logPath_;
};

// The expected log line is the GUARD_CONDITION line, three lines below; moving it without changing
// the offset breaks the guard test.
constexpr int kConditionGuardLine = __LINE__ + 3;
HRESULT FailsCondition(bool condition)
{
    GUARD_CONDITION(condition, E_POINTER);
    return S_OK;
}

HRESULT FailsHr(HRESULT hr, bool* continued)
{
    // A success code such as S_FALSE lets the function go on; a failing code returns from it at
    // once.
    GUARD_HR(hr);
    *continued = true;
    return S_OK;
}

TEST_F(LogTest, FirstLineCreatesFolderAndByteOrderMarkThenAppends)
{
    ASSERT_FALSE(std::filesystem::exists(dir_.File("Pivora")));
    LogMessage("Rotate clockwise\n");
    // The first write creates the folder and starts the file with the UTF-8 byte order mark.
    EXPECT_EQ(Log(), "\xEF\xBB\xBFRotate clockwise\n");
    LogMessage("%s %d\n", "K\xC3\xB6ln", 7);
    EXPECT_EQ(Log(), "\xEF\xBB\xBFRotate clockwise\nK\xC3\xB6ln 7\n");
}

TEST_F(LogTest, EmptyExistingFileGetsByteOrderMark)
{
    std::filesystem::create_directories(dir_.File("Pivora"));
    { std::FILE* f = std::fopen(logPath_.c_str(), "w"); std::fclose(f); }
    // A file that already exists but is empty still gets the mark before its first text.
    LogMessage("x");
    EXPECT_EQ(Log(), "\xEF\xBB\xBFx");
}

TEST_F(LogTest, LongTextIsCutToTheLimitInCharactersEndingInAnEllipsis)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string fits(259, 'a');
    // 259 two-byte characters still fit: the limit is in characters, not bytes.
    std::string wide;
    for (int i = 0; i < 259; ++i) wide += "\xC3\xA9";
    LogMessage("%s", fits.c_str());
    LogMessage("%s", wide.c_str());
    // A line too long keeps its start and its newline; a character is never split.
    LogMessage("%s\n", std::string(400, 'c').c_str());
    LogMessage("%s", (wide + "e").c_str());
    // Lines appear to be capped at 259 characters, ellipsis and newline included: 400 'c' plus a
    // newline keeps 257 'c', the ellipsis and the newline, and 260 characters keep 258 two-byte
    // 'é' and the ellipsis.
    EXPECT_EQ(Log(), "\xEF\xBB\xBF" + fits + wide + std::string(257, 'c') + ellipsis + "\n" +
                         wide.substr(0, 258 * 2) + ellipsis);
}

TEST_F(LogTest, GuardsLogFileAndLineAndReturnCode)
{
    EXPECT_EQ(FailsCondition(true), S_OK);
    EXPECT_FALSE(std::filesystem::exists(logPath_));
    EXPECT_EQ(FailsCondition(false), E_POINTER);
    // The file name appears without its folder or extension, followed by the guard's line number.
    EXPECT_EQ(Log(), "\xEF\xBB\xBF##condition## FAILED LogTest:" + std::to_string(kConditionGuardLine) + "\n");

    bool continued = false;
    EXPECT_EQ(FailsHr(S_FALSE, &continued), S_OK);
    EXPECT_TRUE(continued);
    continued = false;
    EXPECT_EQ(FailsHr(E_UNEXPECTED, &continued), E_UNEXPECTED);
    EXPECT_FALSE(continued);
    // E_UNEXPECTED is written as lowercase hexadecimal after "hr=".
    EXPECT_NE(Log().find("FAILED: hr=0x8000ffff LogTest:"), std::string::npos);
}

TEST_F(LogTest, PercentInConditionIsLoggedAsText)
{
    auto check = [](int n) -> HRESULT {
        GUARD_CONDITION(n % 2 == 0, E_FAIL);
        return S_OK;
    };
    EXPECT_EQ(check(3), E_FAIL);
    // The '%' in the condition text comes out literally, so that text is never used as a format
    // string.
    EXPECT_NE(Log().find("##n % 2 == 0## FAILED LogTest:"), std::string::npos);
}

TEST_F(LogTest, TimeStampedLineFormat)
{
    LogTimeStampedLine("Application started");
    // Drops the three bytes of the byte order mark.
    const std::string log = Log().substr(3);
    // "Application started - 09:05:03 7 Dec 2026\n"
    ASSERT_GT(log.size(), 30u);
    EXPECT_EQ(log.rfind("Application started - ", 0), 0u);
    // "Application started - " is 22 characters, so the hour takes 22 and 23, the first colon 24,
    // the minutes 25 and 26, and the second colon 27.
    EXPECT_EQ(log[24], ':');
    EXPECT_EQ(log[27], ':');
    EXPECT_EQ(log.back(), '\n');
    bool monthFound = false;
    for (int m = 1; m <= 12; ++m) {
        // kMonthNames is indexed from 1 to 12.
        monthFound |= log.find(std::string(" ") + kMonthNames[m] + " ") != std::string::npos;
    }
    EXPECT_TRUE(monthFound) << log;
}

TEST_F(LogTest, ConcurrentLinesNeverInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Every line is 58 characters before its newline: "thread " (7) + one digit + "
                // line " (6) + three digits + " " + 40 'x'.
                LogMessage("thread %d line %03d %s\n", t, i, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const std::string log = Log();
    ASSERT_EQ(log.rfind("\xEF\xBB\xBF", 0), 0u);
    // Four threads racing to write first must still leave exactly one byte order mark.
    EXPECT_EQ(log.find("\xEF\xBB\xBF", 3), std::string::npos);
    size_t lines = 0;
    size_t start = 3;
    while (start < log.size()) {
        const size_t end = log.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(end - start, 58u) << log.substr(start, end - start);
        start = end + 1;
        ++lines;
    }
    // 4 threads × 200 lines.
    EXPECT_EQ(lines, 800u);
}

std::string g_boxText;
void CaptureBox(const char* text) { g_boxText = text; }

TEST_F(LogTest, ErrorBoxLimitAndNoLogFile)
{
    SetErrorBoxPresenter(&CaptureBox);
    ShowErrorBox("%s", std::string(2047, 'e').c_str());
    EXPECT_EQ(g_boxText.size(), 2047u);
    g_boxText.clear();
    // 2047 characters reach the presenter while 2048 reach nothing, so the box takes at most 2047.
    ShowErrorBox("%s", std::string(2048, 'e').c_str());
    EXPECT_TRUE(g_boxText.empty());
    // Restored so later tests do not write into this test's global.
    SetErrorBoxPresenter(nullptr);
    // Error boxes never create the log file.
    EXPECT_FALSE(std::filesystem::exists(logPath_));
}

TEST_F(LogTest, TheTerminalGetsOnlyFailuresUnlessVerbose)
{
    for (const bool verbose : {false, true}) {
        SetVerboseLog(verbose);
        testing::internal::CaptureStderr();
        LogMessage("VideoPlayer::OnLoaded\n");
        bool continued = false;
        FailsHr(E_FAIL, &continued);
        FailsCondition(false);
        const std::string errors = testing::internal::GetCapturedStderr();
        // Ordinary messages reach standard error only when verbose, while both guard failures
        // always do.
        EXPECT_EQ(errors.find("VideoPlayer::OnLoaded\n") != std::string::npos, verbose) << errors;
        EXPECT_NE(errors.find("FAILED: hr=0x80004005 LogTest:"), std::string::npos) << errors;
        EXPECT_NE(errors.find("##condition## FAILED LogTest:"), std::string::npos) << errors;
        // The file has every line either way.
        EXPECT_NE(Log().find("VideoPlayer::OnLoaded\n"), std::string::npos);
    }
    // Verbosity is process-wide, so it is reset for the tests that follow.
    SetVerboseLog(false);
}

TEST_F(LogTest, UnwritableFolderStillReturns)
{
    // The log folder cannot be created under /proc, so LogMessage has to return without a file.
    setenv("XDG_STATE_HOME", "/proc/pivora-no-such-folder", 1);
    LogMessage("only to standard error\n");
    SUCCEED();
}

} // namespace
