#pragma once
// Carries out one save on a worker thread of its own. It reports only by
// posting MSG_TRANSCODE_PROGRESS (rising per mille), MSG_TRANSCODE_FAILED (the
// failure's HRESULT in wParam) and, always last, MSG_TRANSCODE_COMPLETE to its
// window, each with the job record in lParam; the completion's wParam carries
// kSaveLeftOutSound when the copy was saved without the movie's sound. The job
// list makes, starts, cancels and destroys runners on the window thread; a run
// without a window gives a sink of its own in place of the window.

#include "platform/window/EventSource.h"
#include "platform/window/WindowMessage.h"
#include "transcode/MovieSave.h"
#include "transcode/TranscodeJob.h"
#include "util/Utils.h"

#include <functional>
#include <mutex>
#include <thread>

// A bit of MSG_TRANSCODE_COMPLETE's wParam: the save finished without the
// movie's sound (TranscodeJob::withoutSound).
constexpr WPARAM kSaveLeftOutSound = 0x1;

class TranscodeJobRunner : public EventSource {
public:
    // No thread yet. `job` is not owned and must outlive the runner.
    TranscodeJobRunner(TranscodeJob* job, HWND notifyWindow);
    // Called on the worker thread with each message, in order; must not block.
    using MessageSink = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;
    TranscodeJobRunner(TranscodeJob* job, MessageSink sink);
    // Cancels, then waits for the worker to end.
    ~TranscodeJobRunner();
    TranscodeJobRunner(const TranscodeJobRunner&) = delete;
    TranscodeJobRunner& operator=(const TranscodeJobRunner&) = delete;

    // Starts the worker; called once. A failure when no thread can be made.
    HRESULT Start();
    // Any thread. The worker stops before its next sample; a read waiting on
    // the movie's file is interrupted.
    void RequestCancel();

private:
    void Run();
    bool IsCancelRequested();
    void SetRunning(MovieSave* transcoder, bool interruptIfCancelled = false);
    void Post(UINT msg, WPARAM wParam) const;

    MessageSink sink_;
    TranscodeJob* job_;
    std::mutex cancelMutex_;
    bool cancelRequested_ = false; // guarded by cancelMutex_
    MovieSave* running_ = nullptr; // guarded by cancelMutex_; the worker's, while it runs
    std::thread thread_;
};
