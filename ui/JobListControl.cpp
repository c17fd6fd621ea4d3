/*
 * Presents the job list to assistive technology and the keyboard as a list whose children are row
 * controls, one for each job the list hands out, each tied to a job id. SyncChildren rebuilds the
 * rows from the job list: rows whose job id is still there are moved into the new order, and the
 * rest are new or removed. Row places come from the pane's scroll position, and removal and
 * scrolling are passed on to the job list and scroll bar.
 */
#include "ui/JobListControl.h"

#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/JobListPane.h"
#include "ui/JobListScrollBar.h"
#include "ui/JobRowControl.h"

#include <algorithm>

JobListControl::JobListControl(JobListPane* pane, JobListScrollBar* scrollBar, TranscodeJobList* jobList)
    : pane(pane), scrollBar(scrollBar), jobList(jobList)
{
}

JobListControl::~JobListControl() = default;

QString JobListControl::Name() const { return QString::fromUtf8(JobListPane::kEmptyHeading); }

QRectF JobListControl::Rect() const { return pane->Bounds(); }

DrawnControl* JobListControl::Child(size_t index) const
{
    return index < rows.size() ? rows[index].get() : nullptr;
}

void JobListControl::SyncChildren(std::vector<DrawnControl*>* added,
                                  std::vector<std::unique_ptr<DrawnControl>>* removed)
{
    std::vector<std::unique_ptr<JobRowControl>> current;
    const uint32_t count = jobList->GetJobCount();
    current.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        const TranscodeJob* job = nullptr;
        // A job the list will not hand out gets no row, so there can be fewer rows than
        // GetJobCount.
        if (FAILED(jobList->GetJob(index, &job)) || job == nullptr) {
            continue;
        }
        // Rows are matched by job id, so a row keeps its identity when its job moves; a row
        // already moved leaves a null entry, which the null check skips.
        const auto kept = std::find_if(rows.begin(), rows.end(), [job](const std::unique_ptr<JobRowControl>& row) {
            return row && row->JobId() == job->id;
        });
        if (kept != rows.end()) {
            current.push_back(std::move(*kept));
        } else {
            current.push_back(std::make_unique<JobRowControl>(this, job->id));
            added->push_back(current.back().get());
        }
    }
    // Rows still held here belong to jobs no longer in the list; the caller takes ownership of
    // them.
    for (std::unique_ptr<JobRowControl>& gone : rows) {
        if (gone) {
            removed->push_back(std::move(gone));
        }
    }
    rows = std::move(current);
}

const TranscodeJob* JobListControl::FindJob(uint32_t jobId, uint32_t* index) const
{
    const uint32_t count = jobList->GetJobCount();
    for (uint32_t i = 0; i < count; ++i) {
        const TranscodeJob* job = nullptr;
        // `index` is written only when the job is found.
        if (SUCCEEDED(jobList->GetJob(i, &job)) && job != nullptr && job->id == jobId) {
            *index = i;
            return job;
        }
    }
    return nullptr;
}

QRectF JobListControl::RowRect(uint32_t index) const
{
    const uint32_t first = pane->FirstVisibleJob();
    // The subtraction is done only once index ≥ first. With first 5 and 4 visible rows, index 9
    // gives 4 (not shown, empty) and index 7 gives pane row 2.
    if (index < first || index - first >= pane->VisibleRowCount()) {
        return {};
    }
    return pane->RowRect(index - first);
}

void JobListControl::RemoveOrCancel(uint32_t index) const
{
    // A job gone in the meantime is reported by the job list itself.
    jobList->RemoveOrCancelJob(index);
}

void JobListControl::ShowJob(uint32_t index) const { scrollBar->ShowJob(index); }
