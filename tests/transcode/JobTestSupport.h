#pragma once
// Shared by the runner and job list tests: fixture clips and a window that
// records the job messages it receives, as the main window would get them.

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "transcode/TranscodeJob.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QThread>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace jobtest {

// 320x240 with sound; short enough to save in well under a second.
inline std::string ShortClip()
{
    return testsupport::Fixture("jobs_320x240_1s.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                                "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
}

// Long enough to still be saving when a test cancels it.
inline std::string LongClip()
{
    return testsupport::Fixture("jobs_320x240_12s.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=12 "
                                "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 "
                                "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
}

struct JobMessage {
    UINT msg;
    WPARAM wParam;
    uint32_t jobId; // UINT32_MAX when the record was unknown to the test
    bool onWindowThread;
};

// Records every job message; `forward` may handle it (the job list).
class JobMessageRecorder : public WindowMessageHandler {
public:
    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override
    {
        if (message.msg == MSG_JOB_LIST_CHANGED) {
            ++listChanged;
        }
        if (message.msg == MSG_TRANSCODE_COMPLETE || message.msg == MSG_TRANSCODE_PROGRESS ||
            message.msg == MSG_TRANSCODE_FAILED) {
            // The record may be gone; only the test's own table names it.
            const auto known = ids.find(message.lParam);
            messages.push_back({message.msg, message.wParam, known == ids.end() ? UINT32_MAX : known->second,
                                QThread::currentThread() == hwnd->thread()});
        }
        if (forward) {
            forward(hwnd, message);
        }
        return 0;
    }

    void Know(const TranscodeJob* job) { ids[reinterpret_cast<LPARAM>(job)] = job->id; }

    // The messages about one job, in arrival order.
    std::vector<JobMessage> For(uint32_t jobId) const
    {
        std::vector<JobMessage> found;
        for (const JobMessage& m : messages) {
            if (m.jobId == jobId) {
                found.push_back(m);
            }
        }
        return found;
    }
    bool Completed(uint32_t jobId) const
    {
        for (const JobMessage& m : messages) {
            if (m.jobId == jobId && m.msg == MSG_TRANSCODE_COMPLETE) {
                return true;
            }
        }
        return false;
    }

    std::map<LPARAM, uint32_t> ids;
    std::vector<JobMessage> messages;
    int listChanged = 0;
    std::function<void(HWND, const WindowMessage&)> forward;
};

inline size_t FileCount(const std::filesystem::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// The log text written since `offset` bytes.
inline std::string LogSince(size_t offset)
{
    const std::string log = testsupport::ReadFile(LogFilePath());
    return offset < log.size() ? log.substr(offset) : std::string();
}
inline size_t LogSize()
{
    return testsupport::ReadFile(LogFilePath()).size();
}

} // namespace jobtest
