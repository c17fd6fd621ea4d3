/*
 * Builds job records with a chosen input, progress and failure state and adds them to a list that
 * reports to its own message window.
 */
#include "tests/ui/PaneTestJobs.h"

#include <memory>

namespace panetest {

JobListWithRecords::JobListWithRecords() : list(&notifyWindow) {}

JobListWithRecords::~JobListWithRecords() = default;

void JobListWithRecords::Add(const std::string& inputPath, uint32_t progress, bool failed)
{
    auto job = std::make_unique<TranscodeJob>();
    job->inputPath = inputPath;
    job->outputPath = "/nonexistent-folder/out.mp4";
    job->rotation = 1;
    job->progress = progress;
    job->failed = failed;
    list.AddJob(std::move(job));
}

} // namespace panetest
