#pragma once
// The job list pane as assistive technology and the keyboard see it: a list
// with one row for each save job, the jobs the pane has scrolled away
// included, in the job list's order.

#include "ui/DrawnControl.h"

#include <cstdint>
#include <memory>
#include <vector>

class JobListPane;
class JobListScrollBar;
class JobRowControl;
class TranscodeJobList;
struct TranscodeJob;

class JobListControl final : public DrawnControl {
public:
    // None of them is owned; all outlive the control.
    JobListControl(JobListPane* pane, JobListScrollBar* scrollBar, TranscodeJobList* jobList);
    ~JobListControl() override;
    JobListControl(const JobListControl&) = delete;
    JobListControl& operator=(const JobListControl&) = delete;

    QAccessible::Role Role() const override { return QAccessible::List; }
    QString Name() const override;
    QRectF Rect() const override;
    bool IsEnabled() const override { return true; }
    size_t ChildCount() const override { return rows.size(); }
    DrawnControl* Child(size_t index) const override;
    void SyncChildren(std::vector<DrawnControl*>* added, std::vector<std::unique_ptr<DrawnControl>>* removed) override;

    // The job with this id and its place in the list, or nullptr once it is gone.
    const TranscodeJob* FindJob(uint32_t jobId, uint32_t* index) const;
    // Where the row of the job at `index` is drawn; empty while scrolled away.
    QRectF RowRect(uint32_t index) const;
    void RemoveOrCancel(uint32_t index) const;
    void ShowJob(uint32_t index) const;

private:
    JobListPane* pane;
    JobListScrollBar* scrollBar;
    TranscodeJobList* jobList;
    std::vector<std::unique_ptr<JobRowControl>> rows; // in the job list's order
};
