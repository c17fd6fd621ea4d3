#pragma once
// A real job list holding records the tests make directly. The list's runners
// report to a window that passes nothing on, so every record keeps the
// progress and failure state it was made with.

#include "platform/window/MessageWindow.h"
#include "transcode/TranscodeJobList.h"

#include <string>

namespace panetest {

class JobListWithRecords {
public:
    JobListWithRecords();
    ~JobListWithRecords();

    // A pending record (progress 0, not failed) starts a runner, which fails
    // at once on its missing input without the record hearing of it.
    void Add(const std::string& inputPath, uint32_t progress, bool failed);
    TranscodeJobList* List() { return &list; }

private:
    MessageWindow notifyWindow;
    TranscodeJobList list;
};

} // namespace panetest
