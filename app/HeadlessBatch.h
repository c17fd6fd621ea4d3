#pragma once
// The command line's saves without a window: every movie turned alike, saved
// one after another by the same job runner the window's job list uses, each
// named as a quick save names it (never replacing a file). Progress and every
// outcome go to a stream (standard error): on a terminal one updating line per
// movie, else a line when each starts and when it ends. SIGTERM, SIGINT and
// SIGHUP cancel the running save, which leaves nothing, and end the run.
// Needs only a QCoreApplication: no display, no sound. Runs on the thread of
// that application's event loop.

#include "app/TerminationSignals.h"
#include "platform/window/WindowMessage.h"
#include "transcode/TranscodeJob.h"

#include <QObject>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TranscodeJobRunner;

class HeadlessBatch {
public:
    struct Options {
        std::vector<std::string> movies;
        int quarterTurns = 0; // clockwise from the movie as shown; 0 bakes a display matrix
        bool lossless = false;
        std::string outputFolder; // empty: beside each movie
    };

    static constexpr int kExitDone = 0;   // every movie saved or skipped
    static constexpr int kExitFailed = 1; // some failed; the others were saved
    static constexpr int kExitUsage = 2;  // nothing could start (the output folder)

    // `progress` is written to from the event loop's thread only; `terminal`
    // asks for one updating line per movie.
    HeadlessBatch(Options options, std::FILE* progress, bool terminal);
    // A save still running is cancelled and its worker joined.
    ~HeadlessBatch();
    HeadlessBatch(const HeadlessBatch&) = delete;
    HeadlessBatch& operator=(const HeadlessBatch&) = delete;

    // Runs the whole batch in the application's event loop; the exit code:
    // one of the above, or 128 plus the number of the signal that ended it.
    int Run();

private:
    void StartNext();
    void OnRunnerMessage(UINT msg, WPARAM wParam);
    void OnSignal(int signalNumber);
    void EndJob(bool withoutSound);

    Options options_;
    std::FILE* progress_;
    bool terminal_;
    size_t next_ = 0;            // index of the next movie to start
    bool anyFailed_ = false;
    int endingSignal_ = 0;       // the first termination signal received, else 0
    TerminationSignals signals_;
    // Receives the runner's messages on the event loop's thread; declared
    // before the runner so that it outlives the worker's last post.
    QObject receiver_;
    std::unique_ptr<TranscodeJob> job_;          // the running job's record
    std::unique_ptr<TranscodeJobRunner> runner_; // exists exactly while job_ runs
    uint32_t progressPerMille_ = 0;
    HRESULT failure_ = S_OK;
};
