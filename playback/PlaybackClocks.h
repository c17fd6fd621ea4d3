#pragma once
// The preview's time base: a clock the player starts and pauses and the painter
// reads at every tick. CubebAudioClock plays the decoder's sound and counts
// the frames of sound played (picture follows sound; while the decoder has no
// sound ready the output plays silence and the time waits); SystemClock
// measures wall time for movies without sound. Both raise PlaybackEnded at the
// end of the movie.

#include "playback/AudioSampleSource.h"
#include "playback/SilenceTimeline.h"
#include "ui/PresentationClock.h"
#include "platform/window/EventSource.h"
#include "util/Utils.h"

#include <cubeb/cubeb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VideoDecoder;

// The one cubeb context of the run: created at start-up, destroyed at exit,
// null when no sound output is available.
extern cubeb* g_cubebContext;

class PlaybackClock : public EventSource, public PresentationClock {
public:
    virtual HRESULT Start() = 0;
    virtual HRESULT Pause() = 0;
    // The time becomes `time` (100-ns), after a jump. The wall clock keeps
    // running if it ran; the audio output drops the sound it holds and stays
    // stopped until Start, which the caller makes once the decoder has moved too.
    virtual HRESULT Seek(int64_t time) = 0;
    // Whether the clock has reached the end of the movie since it started or
    // last jumped: an end raised before a jump is no end any more.
    virtual bool IsAtEnd() const = 0;
    // Releases the output; called once, before destruction.
    virtual HRESULT Close() = 0;
    virtual ~PlaybackClock() = default;
};

// Wall-clock time for movies without sound. Window thread only.
class SystemClock final : public PlaybackClock {
public:
    // Milliseconds from a steady source; QueryTickCount unless a test gives its own.
    using TickSource = std::function<uint64_t()>;

    explicit SystemClock(VideoDecoder* decoder, TickSource tickSource = QueryTickCount);
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Seek(int64_t time) override;
    bool IsAtEnd() const override { return endedNotified; }
    HRESULT Close() override;
    HRESULT GetTime(int64_t* time) override;

private:
    const TickSource tickSource;
    uint64_t startTick = 0;   // ms
    uint64_t accumulated = 0; // ms run before the last pause
    int64_t duration = 0;     // 100-ns
    bool endedNotified = false;
    bool paused = true;
};

// Sound taken from the decoder that did not fit into the last output buffer.
// Audio callback thread only.
class PendingSamples {
public:
    static constexpr uint32_t kInitialCapacity = 32768;

    PendingSamples();
    // Takes up to `maxValues` values into `destination`; returns how many.
    uint32_t Take(int16_t* destination, uint32_t maxValues);
    // Keeps `n` values; the store must be empty.
    HRESULT Store(const int16_t* values, uint32_t n);
    void Clear() { offset = 0; count = 0; }
    uint32_t Count() const { return count; }

private:
    std::vector<int16_t> data;
    uint32_t offset = 0;
    uint32_t count = 0;
    uint32_t capacity = kInitialCapacity;
};

// Ends the stream (stopping its callbacks) and frees it.
struct CubebStreamDeleter {
    void operator()(cubeb_stream* stream) const;
};
using CubebStreamPtr = std::unique_ptr<cubeb_stream, CubebStreamDeleter>;

class CubebAudioClock final : public PlaybackClock {
public:
    // The output plays 16-bit sound of this rate and channel count from `source`.
    CubebAudioClock(AudioSampleSource* source, uint32_t rate, uint32_t channels, uint32_t bytesPerSample);
    ~CubebAudioClock() override;
    // Opens the output stream, stopped. E_FAIL when cubeb refuses.
    HRESULT Open();
    // Opens the output again first when a jump had closed it.
    HRESULT Start() override;
    HRESULT Pause() override;
    // Ends the output stream (the sound it holds belongs to the old place)
    // and counts the sound played from `time` on.
    HRESULT Seek(int64_t time) override;
    bool IsAtEnd() const override { return drained.load(std::memory_order_acquire); }
    HRESULT Close() override;
    HRESULT GetTime(int64_t* time) override;

    // The data callback's body: fills `frames` frames of `output` with the sound
    // that is ready and silence for the rest, and returns `frames`, or fewer (the
    // frames of sound) once the sound has ended; -1 after a failure. Never waits
    // for the decoder. Audio callback thread only; copies only, except that a
    // leftover larger than any before grows `pending` once.
    long FillBuffer(void* output, long frames);
    // Frames of sound (not silence) handed to the output so far.
    uint64_t GetSoundFramesWritten() const { return soundFramesWritten.load(std::memory_order_acquire); }
    void OnStateCallback(cubeb_state state);

    static const char* StateName(int state);

private:
    AudioSampleSource* const source;
    const uint32_t rate;
    const uint32_t channels;
    const uint32_t bytesPerSample;
    CubebStreamPtr stream;          // window thread only
    PendingSamples pending;         // audio callback thread only
    bool endOfStream = false;       // audio callback thread only
    bool paused = true;             // window thread only
    bool closed = false;            // window thread only
    int64_t baseTime = 0;           // 100-ns, the time of the first sound frame; window thread only
    std::atomic<bool> drained {false};
    SilenceTimeline silence;
    // Frames handed to the output, silence included; the position never passes it.
    std::atomic<uint64_t> framesWritten {0};
    std::atomic<uint64_t> soundFramesWritten {0};
};

HRESULT CreateSystemClock(VideoDecoder* decoder, std::unique_ptr<PlaybackClock>* clock);
HRESULT CreateCubebAudioClock(VideoDecoder* decoder, std::unique_ptr<PlaybackClock>* clock);
