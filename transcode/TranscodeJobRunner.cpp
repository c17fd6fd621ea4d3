#include "transcode/TranscodeJobRunner.h"

#include "platform/window/WindowApi.h"
#include "transcode/MovieSave.h"

#include <system_error>

namespace {

constexpr uint32_t kProgressComplete = 1000;

} // namespace

TranscodeJobRunner::TranscodeJobRunner(TranscodeJob* job, HWND notifyWindow)
    : notifyWindow_(notifyWindow), job_(job)
{
}

TranscodeJobRunner::~TranscodeJobRunner()
{
    RequestCancel();
    if (thread_.joinable()) {
        thread_.join();
    }
}

HRESULT TranscodeJobRunner::Start()
{
    GUARD_CONDITION(job_ != nullptr, E_POINTER);
    // std::thread reports a thread it cannot create only by throwing.
    try {
        thread_ = std::thread(&TranscodeJobRunner::Run, this);
    } catch (const std::system_error& error) {
        const HRESULT hr = error.code().value() == EAGAIN ? E_OUTOFMEMORY : E_FAIL;
        LogMessage("Cannot start the transcode thread: %s\n", error.what());
        GUARD_HR(hr);
    }
    return S_OK;
}

void TranscodeJobRunner::RequestCancel()
{
    const std::lock_guard lock(cancelMutex_);
    cancelRequested_ = true;
    if (running_ != nullptr) {
        running_->Interrupt();
    }
}

void TranscodeJobRunner::SetRunning(MovieSave* transcoder, bool interruptIfCancelled)
{
    const std::lock_guard lock(cancelMutex_);
    running_ = transcoder;
    // A cancel that came while the transcoder was being made found nothing to interrupt.
    if (running_ != nullptr && cancelRequested_ && interruptIfCancelled) {
        running_->Interrupt();
    }
}

bool TranscodeJobRunner::IsCancelRequested()
{
    const std::lock_guard lock(cancelMutex_);
    return cancelRequested_;
}

void TranscodeJobRunner::Post(UINT msg, WPARAM wParam) const
{
    // The job list may be gone with its window; then no one is listening.
    PostMessage(notifyWindow_, msg, wParam, reinterpret_cast<LPARAM>(job_));
}

void TranscodeJobRunner::Run()
{
    LogMessage("New transcode starting:\n");
    LogMessage("Input: %s\n", job_->inputPath.c_str());
    LogMessage("Output: %s\n", job_->outputPath.c_str());
    LogMessage("Rotation: %d\n", job_->rotation);

    // A job cancelled before its worker started is still set up, and then ends
    // before its first sample; a cancel after that interrupts the set-up.
    const bool cancelledBeforeStart = IsCancelRequested();
    const std::unique_ptr<MovieSave> transcoder = CreateMovieSave(job_);
    SetRunning(transcoder.get(), !cancelledBeforeStart);
    const HRESULT initHr = transcoder->Initialize();
    if (FAILED(initHr)) {
        SetRunning(nullptr);
        if (IsCancelRequested()) {
            // The interrupted set-up is the cancel, not a failure.
            LogMessage("Transcode cancelled during set-up\n");
        } else {
            LogMessage("Failed to initialize transcode\n");
            LOG_HR_FAILED(initHr);
            Post(MSG_TRANSCODE_FAILED, static_cast<uint32_t>(initHr));
        }
        Post(MSG_TRANSCODE_COMPLETE, 0);
        return;
    }

    uint32_t reported = 1;
    Post(MSG_TRANSCODE_PROGRESS, reported);
    const uint64_t start = QueryTickCount();
    uint32_t progress = 0;
    do {
        if (IsCancelRequested()) {
            break;
        }
        const HRESULT sampleHr = transcoder->ProcessSample();
        if (FAILED(sampleHr)) {
            if (!IsCancelRequested()) {
                Post(MSG_TRANSCODE_FAILED, static_cast<uint32_t>(sampleHr));
            }
            break;
        }
        progress = transcoder->GetProgress();
        if (progress > reported) {
            reported = progress;
            Post(MSG_TRANSCODE_PROGRESS, reported);
        }
    } while (progress < kProgressComplete);

    SetRunning(nullptr);
    LogMessage("Trancode finished took %lld ms\n", static_cast<long long>(QueryTickCount() - start));
    Post(MSG_TRANSCODE_COMPLETE, 0);
    // The transcoder goes with this frame; unfinished output is removed by it.
}
