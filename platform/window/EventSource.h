#pragma once
// Announces events to listeners on the window thread. Notify never calls a
// listener: it posts a copy of each matching callable to the main window as
// WM_RUN_CALLBACK, so listeners run later, one at a time, on the window thread.

#include "platform/window/WindowApi.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The event ids; each source uses only its own.
enum PlaybackEvent : int32_t {
    DecoderLoaded = 0,
    DecoderFailed = 1,
    PlayerFailed = 2,
    PlayerLoaded = 3,
    PlayerPlaying = 4,
    PlayerPaused = 5,
    PlaybackEnded = 6,
    PlayerMoved = 7,
};

class EventSource {
public:
    // Any thread. Appends the listener; listeners are never removed.
    virtual void AddListener(int32_t eventId, WindowCallback callback);
    // Any thread. Posts every listener of the id, in registration order, to
    // g_hwndMain; a callback whose post fails is dropped.
    virtual void Notify(int32_t eventId);

protected:
    EventSource() = default;
    // Not virtual: sources are destroyed through their own type.
    ~EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

private:
    struct Listener {
        int32_t eventId;
        WindowCallback callback;
    };

    std::mutex mutex_;
    std::vector<Listener> listeners_; // guarded by mutex_
};
