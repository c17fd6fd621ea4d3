#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout) turned into a call on the thread that
// installed them, from its Qt event loop, so that the program can end in
// order: cancel the running save, shut the preview down, log the signal. The
// handler itself only writes the signal's number into a pipe. A second signal
// of the same kind ends the program at once, as users expect of a program
// that seems stuck; a signal that was ignored when the program started
// (nohup, a background job of a script) stays ignored.
// One object at a time; made, used and destroyed on one thread.

#include "util/Utils.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class TerminationSignals {
public:
    using Handler = std::function<void(int signalNumber)>;

    TerminationSignals();
    // Restores the dispositions that were there before Install.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // From now on `handler` runs on this thread's event loop for each signal
    // received. Needs a QCoreApplication; called once.
    HRESULT Install(Handler handler);

    // "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
    static std::string Name(int signalNumber);

private:
    void OnReadable();

    Handler handler_;
    int readFd_ = -1;
    int writeFd_ = -1;
    bool installed_ = false;
    struct sigaction previous_[3] {}; // in the order of kSignals
    std::unique_ptr<QSocketNotifier> notifier_;
};
