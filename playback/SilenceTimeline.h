#pragma once
// Where the audio clock's output played silence instead of sound. The data
// callback appends a stretch each time the decoder had nothing ready; the
// window thread turns the output's position (frames played, silence included)
// into frames of sound played. The callback never waits for the window thread:
// it publishes under try_lock and keeps what it could not publish for its next call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SilenceTimeline {
public:
    // Stretches kept by the callback while the window thread holds the lock.
    static constexpr size_t kMaxUnpublished = 64;

    SilenceTimeline();
    // Audio callback thread: `frames` of silence were written from output frame `start` on.
    void Add(uint64_t start, uint64_t frames);
    // Window thread: the frames of sound among the first `position` output frames.
    uint64_t SoundFramesBefore(uint64_t position);
    // Window thread, while no callback runs (the output is closed): forgets every stretch.
    void Clear();
    // Tests only: holds the lock the window thread takes, as a read of the
    // time does while a callback runs.
    std::unique_lock<std::mutex> HoldLockForTesting() { return std::unique_lock(mutex); }

private:
    struct Stretch {
        uint64_t start;
        uint64_t frames;
    };
    void TryPublish();

    std::array<Stretch, kMaxUnpublished> unpublished {}; // audio callback thread only
    size_t unpublishedCount = 0;                         // audio callback thread only
    std::mutex mutex;
    std::vector<Stretch> published;  // guarded by mutex; in order
    uint64_t retiredSilence = 0;     // guarded by mutex; silence of stretches already passed
};
