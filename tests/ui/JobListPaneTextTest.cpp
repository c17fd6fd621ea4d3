#include "transcode/TranscodeJob.h"
#include "ui/JobListPane.h"

#include <gtest/gtest.h>

namespace {

TEST(JobListPaneTextTest, FileLineNamesTheFileAfterTheLastSeparator)
{
    EXPECT_EQ(JobFileLine("/home/ann/Movies/holiday.mp4"), "File: holiday.mp4");
    EXPECT_EQ(JobFileLine("holiday.mp4"), "holiday.mp4");
    EXPECT_EQ(JobFileLine("/top.mp4"), "File: top.mp4");
    EXPECT_EQ(JobFileLine("/home/ann/Movies/"), "File: ");
    EXPECT_EQ(JobFileLine("C:\\Movies\\holiday.mp4"), "C:\\Movies\\holiday.mp4");
    EXPECT_EQ(JobFileLine(""), "");
}

TEST(JobListPaneTextTest, StatusLineFirstMatchWins)
{
    struct Case {
        uint32_t progress;
        bool failed;
        const char* expected;
    };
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
    job.failed = true;
    EXPECT_EQ(JobStatusLine(job), "Status: Failed");
}

TEST(JobListPaneTextTest, ProgressIsAPercentageWithOneDecimal)
{
    EXPECT_EQ(FormatProgress(457), "45.7%");
    EXPECT_EQ(FormatProgress(5), "0.5%");
    EXPECT_EQ(FormatProgress(0), "0.0%");
    EXPECT_EQ(FormatProgress(1000), "100.0%");
    // Out of range values are still shown whole, never cut.
    EXPECT_EQ(FormatProgress(4294967295u), "429496729.5%");
}

} // namespace
