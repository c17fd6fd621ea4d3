/*
 * Shows one job's row to assistive technology by looking the job up by id through the list on
 * every call, so the row keeps to its job as the list scrolls or other jobs go. Once the job is
 * gone, the reads give empty values and Press and Reveal do nothing.
 */
#include "ui/JobRowControl.h"

#include "transcode/TranscodeJob.h"
#include "ui/JobListControl.h"
#include "ui/JobListPane.h"

JobRowControl::JobRowControl(const JobListControl* list, uint32_t jobId) : list(list), jobId(jobId) {}

QString JobRowControl::Name() const
{
    uint32_t index = 0;
    const TranscodeJob* job = list->FindJob(jobId, &index);
    if (job == nullptr) {
        return {};
    }
    // The two lines the card shows, read as one.
    return QString::fromStdString(JobFileLine(job->inputPath)) + ", " + QString::fromStdString(JobStatusLine(*job));
}

QString JobRowControl::Description() const
{
    uint32_t index = 0;
    const TranscodeJob* job = list->FindJob(jobId, &index);
    if (job == nullptr) {
        return {};
    }
    const std::string reason = JobFailureText(*job);
    // A failed job is described by its reason; any other job by its input and output paths.
    return QString::fromStdString(reason.empty() ? job->inputPath + " → " + job->outputPath : reason);
}

QRectF JobRowControl::Rect() const
{
    uint32_t index = 0;
    // The rectangle follows the job's current index, so it moves as the list scrolls.
    return list->FindJob(jobId, &index) != nullptr ? list->RowRect(index) : QRectF();
}

QString JobRowControl::ActionText() const
{
    uint32_t index = 0;
    const TranscodeJob* job = list->FindJob(jobId, &index);
    return job != nullptr ? QString::fromStdString(JobButtonText(*job)) : QString();
}

void JobRowControl::Press()
{
    uint32_t index = 0;
    if (list->FindJob(jobId, &index) != nullptr) {
        list->RemoveOrCancel(index);
    }
}

void JobRowControl::Reveal()
{
    uint32_t index = 0;
    if (list->FindJob(jobId, &index) != nullptr) {
        list->ShowJob(index);
    }
}
