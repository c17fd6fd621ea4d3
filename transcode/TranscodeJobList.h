#pragma once
// Every save asked for during the run, in the order asked, run one after
// another in the background, never two at a time. Owns the job records and the
// runner of the job in progress; keeps each record's progress and failure state
// up to date from the runner's messages. Window thread only.

#include "platform/window/EventHandler.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobRunner.h"
#include "util/Utils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TranscodeJobList : public EventHandler {
public:
    // `notifyWindow` receives the runners' messages and MSG_JOB_LIST_CHANGED.
    explicit TranscodeJobList(HWND notifyWindow);
    // A job still running is cancelled and its worker joined: the worker stops
    // after its current sample and removes its unfinished output.
    ~TranscodeJobList() override;
    TranscodeJobList(const TranscodeJobList&) = delete;
    TranscodeJobList& operator=(const TranscodeJobList&) = delete;

    // Appends the job, starts it when no other job runs, posts
    // MSG_JOB_LIST_CHANGED and repaints. Always S_OK for a job.
    HRESULT AddJob(std::unique_ptr<TranscodeJob> job);

    uint32_t GetJobCount() const;
    // The record at `index`, still owned by the list: E_POINTER, E_FAIL out of range.
    HRESULT GetJob(uint32_t index, const TranscodeJob** job) const;

    // The pane's remove button: removes a pending, complete or failed job at
    // once; the running job is cancelled and goes when its runner has ended,
    // unless its save completed before the cancel reached it.
    HRESULT RemoveOrCancelJob(uint32_t index);
    // Removes the record (not the running one), starts the next pending job and
    // posts MSG_JOB_LIST_CHANGED.
    HRESULT RemoveJob(uint32_t index);

    // Names a job marked freeNameAtStart afresh just before it starts (its
    // outputPath); a failure fails the job with that HRESULT.
    void SetOutputNamer(std::function<HRESULT(TranscodeJob* job)> namer) { outputNamer_ = std::move(namer); }

    // True while any job is pending, running or being cancelled.
    bool HasUnfinishedJobs() const;

    // Handles MSG_TRANSCODE_COMPLETE, MSG_TRANSCODE_PROGRESS and
    // MSG_TRANSCODE_FAILED about this list's jobs; false for anything else.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr uint32_t kNoJob = UINT32_MAX;

    HRESULT StartNextJob();
    // The record lParam names, if it is one of ours; nullptr otherwise.
    TranscodeJob* FindJob(LPARAM lParam) const;
    void Invalidate() const;

    uint32_t runningJobId_ = kNoJob;
    std::vector<std::unique_ptr<TranscodeJob>> jobs_; // oldest first
    HWND notifyWindow_;
    std::unique_ptr<TranscodeJobRunner> runner_; // exists exactly while runningJobId_ != kNoJob
    std::function<HRESULT(TranscodeJob*)> outputNamer_;
};
