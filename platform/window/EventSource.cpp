/*
 * Keeps listeners by event id under one mutex and delivers them by posting heap copies of their
 * callbacks to g_hwndMain.
 */
#include "platform/window/EventSource.h"

#include "util/Utils.h"

#include <memory>

void EventSource::AddListener(int32_t eventId, WindowCallback callback)
{
    // An empty callable is logged and not registered.
    if (!callback) {
        LOG_CONDITION_FAILED(callback);
        return;
    }
    const std::lock_guard lock(mutex_);
    listeners_.push_back({eventId, std::move(callback)});
}

void EventSource::Notify(int32_t eventId)
{
    const std::lock_guard lock(mutex_);
    for (const Listener& listener : listeners_) {
        if (listener.eventId != eventId) {
            continue;
        }
        // Each post gets its own heap copy, which the window thread runs and frees later; if the
        // post fails, unique_ptr frees it here.
        auto copy = std::make_unique<WindowCallback>(listener.callback);
        if (PostMessage(g_hwndMain, WM_RUN_CALLBACK, 0, reinterpret_cast<LPARAM>(copy.get()))) {
            // The queued message owns the copy now.
            copy.release();
        }
    }
}
