#include "transcode/TranscodeJobList.h"

#include "platform/window/WindowApi.h"

#include <algorithm>

namespace {

bool IsPending(const TranscodeJob& job)
{
    return job.progress == 0 && !job.failed;
}

} // namespace

TranscodeJobList::TranscodeJobList(HWND notifyWindow) : notifyWindow_(notifyWindow)
{
}

TranscodeJobList::~TranscodeJobList()
{
    // Cancels and joins before the records go: the worker reads its record to the end.
    runner_.reset();
}

HRESULT TranscodeJobList::AddJob(std::unique_ptr<TranscodeJob> job)
{
    GUARD_CONDITION(job != nullptr, E_POINTER);
    jobs_.push_back(std::move(job));
    StartNextJob();
    PostMessage(notifyWindow_, MSG_JOB_LIST_CHANGED, 0, 0);
    Invalidate();
    return S_OK;
}

uint32_t TranscodeJobList::GetJobCount() const
{
    return static_cast<uint32_t>(jobs_.size());
}

HRESULT TranscodeJobList::GetJob(uint32_t index, const TranscodeJob** job) const
{
    GUARD_CONDITION(job != nullptr, E_POINTER);
    GUARD_CONDITION(index < jobs_.size(), E_FAIL);
    *job = jobs_[index].get();
    return S_OK;
}

HRESULT TranscodeJobList::RemoveOrCancelJob(uint32_t index)
{
    GUARD_CONDITION(index < jobs_.size(), E_FAIL);
    TranscodeJob& job = *jobs_[index];
    if (job.id == runningJobId_) {
        // The record stays until the runner reports its end.
        job.removeWhenDone = true;
        runner_->RequestCancel();
        return S_OK;
    }
    RemoveJob(index);
    return S_OK;
}

HRESULT TranscodeJobList::RemoveJob(uint32_t index)
{
    GUARD_CONDITION(index < jobs_.size(), E_FAIL);
    // The worker reads the running record until it is joined.
    GUARD_CONDITION(jobs_[index]->id != runningJobId_, E_FAIL);
    jobs_.erase(jobs_.begin() + index);
    StartNextJob();
    PostMessage(notifyWindow_, MSG_JOB_LIST_CHANGED, 0, 0);
    return S_OK;
}

bool TranscodeJobList::HasUnfinishedJobs() const
{
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [](const auto& job) { return job->progress != 1000 && !job->failed; });
}

bool TranscodeJobList::HandleMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != MSG_TRANSCODE_COMPLETE && msg != MSG_TRANSCODE_PROGRESS && msg != MSG_TRANSCODE_FAILED) {
        return false;
    }
    // Messages of a list that no longer exists may still be queued; their
    // records are gone.
    TranscodeJob* job = FindJob(lParam);
    if (job == nullptr) {
        LOG_CONDITION_FAILED(job != nullptr);
        return false;
    }
    switch (msg) {
    case MSG_TRANSCODE_COMPLETE: {
        LogMessage("MSG_TRANSCODE_COMPLETE id=%u\n", job->id);
        job->withoutSound = !job->failed && (wParam & kSaveLeftOutSound) != 0;
        runner_.reset(); // joins the worker, which is past its last message
        runningJobId_ = kNoJob;
        // A save that replaced its output before the cancel could stop it
        // stays in the list as complete: the old file is gone.
        if (job->removeWhenDone && job->progress != 1000) {
            const uint32_t id = job->id;
            const auto found = std::find_if(jobs_.begin(), jobs_.end(),
                                            [id](const auto& entry) { return entry->id == id; });
            if (found != jobs_.end()) {
                RemoveJob(static_cast<uint32_t>(found - jobs_.begin()));
            }
        }
        StartNextJob();
        Invalidate();
        return true;
    }
    case MSG_TRANSCODE_PROGRESS:
        job->progress = static_cast<uint32_t>(wParam);
        Invalidate();
        return true;
    default: // MSG_TRANSCODE_FAILED with its HRESULT; the completion that follows repaints
        job->failed = true;
        job->failure = static_cast<HRESULT>(static_cast<uint32_t>(wParam));
        return true;
    }
}

HRESULT TranscodeJobList::StartNextJob()
{
    if (runningJobId_ != kNoJob) {
        return S_OK;
    }
    auto next = jobs_.end();
    while (next == jobs_.end()) {
        next = std::find_if(jobs_.begin(), jobs_.end(),
                            [](const auto& job) { return job != nullptr && IsPending(*job); });
        if (next == jobs_.end()) {
            return S_OK;
        }
        TranscodeJob& job = **next;
        if (job.freeNameAtStart && outputNamer_) {
            if (const HRESULT named = outputNamer_(&job); FAILED(named)) {
                LogMessage("No output name for job %u: 0x%08x\n", job.id, static_cast<unsigned>(named));
                job.failed = true;
                job.failure = named;
                PostMessage(notifyWindow_, MSG_JOB_LIST_CHANGED, 0, 0);
                next = jobs_.end();
            }
        }
    }
    auto runner = std::make_unique<TranscodeJobRunner>(next->get(), notifyWindow_);
    GUARD_HR(runner->Start());
    runner_ = std::move(runner);
    runningJobId_ = (*next)->id;
    return S_OK;
}

TranscodeJob* TranscodeJobList::FindJob(LPARAM lParam) const
{
    for (const auto& job : jobs_) {
        if (reinterpret_cast<LPARAM>(job.get()) == lParam) {
            return job.get();
        }
    }
    return nullptr;
}

void TranscodeJobList::Invalidate() const
{
    InvalidateRect(notifyWindow_, nullptr);
}
