/*
 * Checks the text the job list shows for a transcode job: the file line, the input-to-output line
 * with its turn, the status line, the failure explanation and the progress percentage. Each text
 * comes from a free function over a path or a TranscodeJob, so the tests build jobs directly and
 * compare plain strings.
 */
#include "platform/media/AVUtils.h"
#include "transcode/TranscodeJob.h"
#include "ui/JobListPane.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(JobListPaneTextTest, FileLineNamesTheFileAfterTheLastSeparator)
{
    // Only the part after the last '/' is named, so a path ending in '/' leaves an empty name
    // after the prefix.
    EXPECT_EQ(JobFileLine("/home/ann/Movies/holiday.mp4"), "File: holiday.mp4");
    // A name with no '/' (one with backslashes, or an empty string) comes back exactly as given,
    // with no prefix.
    EXPECT_EQ(JobFileLine("holiday.mp4"), "holiday.mp4");
    EXPECT_EQ(JobFileLine("/top.mp4"), "File: top.mp4");
    EXPECT_EQ(JobFileLine("/home/ann/Movies/"), "File: ");
    EXPECT_EQ(JobFileLine("C:\\Movies\\holiday.mp4"), "C:\\Movies\\holiday.mp4");
    EXPECT_EQ(JobFileLine(""), "");
}

TEST(JobListPaneTextTest, OutputLineNamesBothFilesAndTheTurn)
{
    const struct {
        std::string input;
        std::string output;
        int rotation;
        const char* expected;
    } cases[] = {
        {"/m/a.mp4", "/m/a.rotated.mp4", 1, "a.mp4 → a.rotated.mp4, 90° clockwise"},
        {"/m/a.mp4", "/out/a.rotated (2).mp4", 3, "a.mp4 → a.rotated (2).mp4, 90° anti-clockwise"},
        {"a.mov", "b.mp4", 2, "a.mov → b.mp4, 180°"},
        {"/m/phone.mp4", "/m/phone.rotated.mp4", 0, "phone.mp4 → phone.rotated.mp4, as shown"},
    };
    for (const auto& c : cases) {
        // The rotation counts clockwise quarter turns: 1 reads 90° clockwise, 3 reads 90°
        // anti-clockwise, 2 reads 180° and 0 reads as shown. Only the last path component of each
        // file appears.
        EXPECT_EQ(JobOutputLine(TranscodeJob(c.input, c.output, c.rotation)), c.expected) << c.input;
    }
}

TEST(JobListPaneTextTest, StatusLineFirstMatchWins)
{
    struct Case {
        uint32_t progress;
        bool failed;
        const char* expected;
    };
    // Progress is in tenths of a percent, 0 to 1000. A failed job reads Failed at any progress;
    // otherwise 0 is Pending, 1000 is Complete and anything between is a percentage, so 999 shows
    // 99.9% and is not rounded up to complete.
    const Case cases[] = {
        {0, true, "Status: Failed"},     {457, true, "Status: Failed"},   {1000, true, "Status: Failed"},
        {0, false, "Status: Pending"},   {1000, false, "Status: Complete"}, {999, false, "Status: 99.9%"},
        {1, false, "Status: 0.1%"},      {457, false, "Status: 45.7%"},
    };
    for (const Case& c : cases) {
        TranscodeJob job;
        job.progress = c.progress;
        job.failed = c.failed;
        EXPECT_EQ(JobStatusLine(job), c.expected) << c.progress << (c.failed ? " failed" : "");
    }
}

TEST(JobListPaneTextTest, StatusLineNotesACompleteSaveWithoutSound)
{
    TranscodeJob job;
    job.withoutSound = true;
    job.progress = 1000;
    EXPECT_EQ(JobStatusLine(job), "Status: Complete (without sound)");
    // Failure outranks the without-sound note.
    job.failed = true;
    EXPECT_EQ(JobStatusLine(job), "Status: Failed");
}

TEST(JobListPaneTextTest, FailureTextSaysWhyInPlainWords)
{
    // The test binary itself is a file that can be read.
    const std::string readable = "/proc/self/exe";
    // Permission and read-only errors name the output's folder (/saves/today for
    // /saves/today/copy.mp4). Full-disk and quota errors share one sentence. A missing input reads
    // as unreadable, a media library error carries its own message, and any other code is shown in
    // hex.
    const struct {
        std::string input;
        HRESULT failure;
        const char* expected;
    } cases[] = {
        {readable, HResultFromErrno(EACCES), "Cannot write to /saves/today: permission denied"},
        {readable, HResultFromErrno(EROFS), "Cannot write to /saves/today: read-only file system"},
        {readable, HResultFromErrno(ENOSPC), "The disk is full"},
        {readable, HResultFromErrno(EDQUOT), "The disk is full"},
        {"/no/such/movie.mp4", HResultFromErrno(ENOENT), "The movie could not be read: no such file"},
        {readable, HResultFromAVError(AVERROR_INVALIDDATA),
         "The movie could not be read: Invalid data found when processing input"},
        {readable, E_FAIL, "The copy could not be made (error 0x80004005)"},
        {readable, MF_E_INVALIDMEDIATYPE, "The copy could not be made (error 0xc00d36b4)"},
    };
    for (const auto& c : cases) {
        TranscodeJob job(c.input, "/saves/today/copy.mp4", 1);
        // Until the failed flag is set the text stays empty, whatever failure code the job holds.
        EXPECT_EQ(JobFailureText(job), "") << "not failed";
        job.failed = true;
        job.failure = c.failure;
        EXPECT_EQ(JobFailureText(job), c.expected);
    }
}

TEST(JobListPaneTextTest, ProgressIsAPercentageWithOneDecimal)
{
    // 457 tenths divided by ten gives 45.7, always shown with exactly one decimal.
    EXPECT_EQ(FormatProgress(457), "45.7%");
    EXPECT_EQ(FormatProgress(5), "0.5%");
    EXPECT_EQ(FormatProgress(0), "0.0%");
    EXPECT_EQ(FormatProgress(1000), "100.0%");
    // Out of range values are still shown whole, never cut.
    EXPECT_EQ(FormatProgress(4294967295u), "429496729.5%");
}

} // namespace
