#pragma once
// Tells the desktop when a save completes or fails while the user is away
// from the program: one notice per finished job, naming its output file and
// its status. A save the user cancelled, or one that ends while a window of
// the program is active, gives none. Window thread only.

#include "app/DesktopNotifier.h"
#include "platform/window/WindowMessage.h"

#include <functional>

class TranscodeJobList;

class JobNotices {
public:
    // `jobs` outlives this object; `isProgramActive` tells whether one of the
    // program's windows has the user's attention.
    JobNotices(const TranscodeJobList* jobs, std::function<bool()> isProgramActive);

    // Offered every window message before the job list handles it: the list
    // may drop a finished job's record while handling its completion.
    void Observe(const WindowMessage& message);

private:
    const TranscodeJobList* jobs;
    std::function<bool()> isProgramActive;
    DesktopNotifier notifier;
};
