/*
 * Implements two playback clocks. SystemClock counts milliseconds from an injected tick source,
 * banks each running stretch in an accumulated total, and reports the end once the time passes the
 * decoder's duration. CubebAudioClock takes its time from a cubeb output stream. Its audio
 * callback FillBuffer pulls decoded samples from an AudioSampleSource, keeps the unused rest of a
 * sample in PendingSamples, and records any padding silence in `silence`. It publishes frame
 * counts through atomics that GetTime reads. Seek drops the stream and Start opens it again; after
 * Close the clock stays closed.
 */
#include "playback/PlaybackClocks.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/SourceReader.h"
#include "playback/VideoDecoder.h"
#include "util/MediaTime.h"

#include <algorithm>
#include <cstring>

cubeb* g_cubebContext = nullptr;

namespace {
constexpr uint32_t kOutputLatencyMs = 250;

// cubeb passes back the `this` that Open gave to cubeb_stream_init as `user`.
long DataCallback(cubeb_stream*, void* user, const void*, void* output, long frames)
{
    return static_cast<CubebAudioClock*>(user)->FillBuffer(output, frames);
}

void StateCallback(cubeb_stream*, void* user, cubeb_state state)
{
    static_cast<CubebAudioClock*>(user)->OnStateCallback(state);
}
} // namespace

// ---- SystemClock

SystemClock::SystemClock(VideoDecoder* decoder, TickSource tickSource)
    : tickSource(std::move(tickSource)), duration(decoder != nullptr ? decoder->GetDuration() : 0)
{
}

HRESULT SystemClock::Start()
{
    // A Start while already running changes nothing, so the running stretch keeps its start tick.
    if (paused) {
        startTick = tickSource();
        paused = false;
    }
    return S_OK;
}

HRESULT SystemClock::Pause()
{
    if (!paused) {
        const uint64_t tick = tickSource();
        paused = true;
        // Banks the running stretch: started at tick 1000 and paused at 1600, it adds 600 ms.
        accumulated += tick - startTick;
    }
    return S_OK;
}

HRESULT SystemClock::Seek(int64_t time)
{
    // Negative times clamp to 0, and 100 ns ticks truncate to milliseconds: 12,345,678 ticks
    // becomes 1234 ms.
    accumulated = static_cast<uint64_t>(std::max<int64_t>(time, 0) / kTicksPerMillisecond);
    if (!paused) {
        startTick = tickSource();
    }
    // Passing the end again after a seek notifies again.
    endedNotified = false;
    return S_OK;
}

HRESULT SystemClock::Close()
{
    return S_OK;
}

HRESULT SystemClock::GetTime(int64_t* time)
{
    GUARD_CONDITION(time != nullptr, E_POINTER);
    if (paused) {
        *time = static_cast<int64_t>(accumulated) * kTicksPerMillisecond;
        return S_OK;
    }
    // For example, accumulated 1000, now 5000 and startTick 4500 give 1500 ms, reported as
    // 15,000,000 ticks.
    int64_t t = static_cast<int64_t>(accumulated + tickSource() - startTick) * kTicksPerMillisecond;
    if (t > duration) {
        if (!endedNotified) {
            endedNotified = true;
            Notify(PlaybackEnded);
        }
        // Time never passes the duration. PlaybackEnded goes out only on the first overshoot since
        // the last Seek.
        t = duration;
    }
    *time = t;
    return S_OK;
}

HRESULT CreateSystemClock(VideoDecoder* decoder, std::unique_ptr<PlaybackClock>* clock)
{
    GUARD_CONDITION(clock != nullptr, E_POINTER);
    *clock = std::make_unique<SystemClock>(decoder);
    return S_OK;
}

// ---- PendingSamples

PendingSamples::PendingSamples() : data(kInitialCapacity)
{
}

uint32_t PendingSamples::Take(int16_t* destination, uint32_t maxValues)
{
    // Hands out at most maxValues from the front; any remainder stays, and offset moves past what
    // was taken.
    const uint32_t n = std::min(count, maxValues);
    std::memcpy(destination, data.data() + offset, n * sizeof(int16_t));
    offset += n;
    count -= n;
    // Rewinding once empty lets Store's precondition, offset and count both 0, hold again.
    if (count == 0) {
        offset = 0;
    }
    return n;
}

HRESULT PendingSamples::Store(const int16_t* values, uint32_t n)
{
    // Storing into a non-empty buffer would overwrite values still pending. FillBuffer stores only
    // after pending is drained, because its loop runs only while values are still needed.
    GUARD_CONDITION(offset == 0 && count == 0, E_FAIL);
    // The buffer only grows; a smaller store reuses the existing one. Its old contents are
    // discarded, which is harmless because the buffer is empty here.
    if (n > capacity) {
        data.assign(n, 0);
        capacity = n;
    }
    std::memcpy(data.data(), values, n * sizeof(int16_t));
    count = n;
    return S_OK;
}

// ---- CubebAudioClock

void CubebStreamDeleter::operator()(cubeb_stream* stream) const
{
    // Returns once no callback runs any more.
    cubeb_stream_destroy(stream);
}

CubebAudioClock::CubebAudioClock(AudioSampleSource* source, uint32_t rate, uint32_t channels,
                                 uint32_t bytesPerSample)
    : source(source), rate(rate), channels(channels), bytesPerSample(bytesPerSample)
{
}

CubebAudioClock::~CubebAudioClock()
{
    // Close normally ran already; a stream must never outlive the object its callbacks use.
    Close();
}

HRESULT CubebAudioClock::Open()
{
    GUARD_CONDITION(g_cubebContext != nullptr, E_FAIL);
    // The stream carries 16-bit values only; other widths are refused rather than misread.
    GUARD_CONDITION(bytesPerSample == sizeof(int16_t), E_FAIL);
    GUARD_CONDITION(rate > 0 && channels > 0, E_FAIL);

    cubeb_stream_params params {};
    params.format = CUBEB_SAMPLE_S16LE;
    params.rate = rate;
    params.channels = channels;
    params.layout = CUBEB_LAYOUT_UNDEFINED;
    params.prefs = CUBEB_STREAM_PREF_NONE;
    // At 48000 Hz this asks for 48000 * 250 / 1000 = 12000 frames of latency.
    const uint32_t latencyFrames = rate * kOutputLatencyMs / 1000;
    cubeb_stream* created = nullptr;
    const int result = cubeb_stream_init(g_cubebContext, &created, "Pivora Stream", nullptr, nullptr,
                                         nullptr, &params, latencyFrames, DataCallback, StateCallback,
                                         this);
    if (result != CUBEB_OK) {
        LogMessage("cubeb_stream_init failed, error=%d\n", result);
        return E_FAIL;
    }
    stream.reset(created);
    return S_OK;
}

HRESULT CubebAudioClock::Start()
{
    // Reopens a stream dropped by Seek, but never one dropped by Close.
    if (paused && stream == nullptr && !closed) {
        GUARD_HR(Open());
    }
    if (paused && stream != nullptr) {
        const int result = cubeb_stream_start(stream.get());
        if (result != CUBEB_OK) {
            LogMessage("cubeb_stream_start failed, error=%d\n", result);
            return E_FAIL;
        }
        // paused is cleared only when the start succeeds, so a failed Start can be retried.
        paused = false;
    }
    return S_OK;
}

HRESULT CubebAudioClock::Pause()
{
    if (!paused && stream != nullptr) {
        const int result = cubeb_stream_stop(stream.get());
        if (result != CUBEB_OK) {
            LogMessage("cubeb_stream_stop failed, error=%d\n", result);
        }
        // The clock counts as paused even when stopping failed.
        paused = true;
    }
    return S_OK;
}

HRESULT CubebAudioClock::Seek(int64_t time)
{
    // The stream is stopped before it is destroyed.
    Pause();
    // No callback runs once the stream is gone, so what they own can be reset here.
    stream.reset();
    pending.Clear();
    endOfStream = false;
    silence.Clear();
    framesWritten.store(0, std::memory_order_release);
    soundFramesWritten.store(0, std::memory_order_release);
    drained.store(false, std::memory_order_release);
    // Until Start reopens the output, GetTime reports baseTime. Afterwards positions count up from
    // it again, since the frame counters start from 0.
    baseTime = time;
    return S_OK;
}

HRESULT CubebAudioClock::Close()
{
    Pause();
    stream.reset();
    closed = true;
    return S_OK;
}

HRESULT CubebAudioClock::GetTime(int64_t* time)
{
    GUARD_CONDITION(time != nullptr, E_POINTER);
    if (closed) {
        return E_FAIL;
    }
    if (stream == nullptr) {
        *time = baseTime; // after a jump, until Start opens the output again
        return S_OK;
    }
    uint64_t position = 0;
    if (cubeb_stream_get_position(stream.get(), &position) != CUBEB_OK) {
        return E_FAIL;
    }
    // Some servers report a position beyond what was handed to them.
    position = std::min(position, framesWritten.load(std::memory_order_acquire));
    // Only sound counts: silence played while the decoder was behind does not move the time.
    const uint64_t played = silence.SoundFramesBefore(position);
    *time = baseTime + static_cast<int64_t>(played * static_cast<uint64_t>(kTicksPerSecond) / rate);
    return S_OK;
}

long CubebAudioClock::FillBuffer(void* output, long frames)
{
    auto* out = static_cast<int16_t*>(output);
    // Counted in int16 values over all channels: 512 stereo frames need 1024.
    uint32_t needed = channels * static_cast<uint32_t>(frames);
    uint32_t filled = 0;
    // Zeroing first leaves silence wherever nothing gets copied.
    std::memset(out, 0, needed * sizeof(int16_t));

    // The rest of the previous sample goes first, so the sound stays in order.
    if (pending.Count() > 0) {
        const uint32_t n = pending.Take(out, needed);
        filled += n;
        needed -= n;
    }
    while (needed > 0 && !endOfStream) {
        std::unique_ptr<DecodedSample> decoded;
        const AudioTake take = source->TryPopAudioSample(&decoded);
        if (take == AudioTake::Empty) {
            // Nothing is queued yet, so the rest of the buffer stays silent and pulling stops for
            // this call.
            break;
        }
        // A sample flagged as the end is still copied; only further pulls stop. With Ended and no
        // sample, the next check leaves the loop.
        if (take == AudioTake::Ended || (decoded->streamFlags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            endOfStream = true;
        }
        if (decoded == nullptr) {
            break;
        }

        std::shared_ptr<MediaBuffer> buffer;
        HRESULT hr = decoded->sample->ConvertToContiguousBuffer(&buffer);
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
            return -1;
        }
        ScopedBufferLock locked(*buffer);
        if (FAILED(locked.Result())) {
            LOG_HR_FAILED(locked.Result());
            return -1;
        }
        const auto* data = reinterpret_cast<const int16_t*>(locked.Data());
        // available counts int16 values, not bytes.
        const uint32_t available = locked.CurrentLength() / bytesPerSample;
        const uint32_t n = std::min(needed, available);
        std::memcpy(out + filled, data, n * sizeof(int16_t));
        filled += n;
        needed -= n;
        // The part of a sample that does not fit waits for the next call: with 100 values needed
        // and 1000 available, 900 are stored.
        if (n < available) {
            hr = pending.Store(data + n, available - n);
            if (FAILED(hr)) {
                LOG_HR_FAILED(hr);
                return -1;
            }
        }
    }

    // filled counts values; dividing by channels gives whole frames.
    const uint64_t soundFrames = filled / channels;
    const uint64_t start = framesWritten.load(std::memory_order_relaxed);
    soundFramesWritten.fetch_add(soundFrames, std::memory_order_release);
    if (endOfStream && needed > 0) {
        // The sound has ended: a short answer lets the output drain and stop.
        // No silence is added, but a stretch kept back earlier is published.
        silence.Add(start + soundFrames, 0);
        framesWritten.store(start + soundFrames, std::memory_order_release);
        return static_cast<long>(soundFrames);
    }
    // The decoder is behind: the rest is silence, and the time waits for the sound.
    const auto total = static_cast<uint64_t>(frames);
    // With 512 frames asked and 200 frames of sound, this records 312 frames of silence starting
    // at start + 200, and framesWritten moves on by all 512.
    silence.Add(start + soundFrames, total - soundFrames);
    framesWritten.store(start + total, std::memory_order_release);
    return frames;
}

const char* CubebAudioClock::StateName(int state)
{
    switch (state) {
    case CUBEB_STATE_STARTED:
        return "CUBEB_STATE_STARTED";
    case CUBEB_STATE_STOPPED:
        return "CUBEB_STATE_STOPPED";
    case CUBEB_STATE_DRAINED:
        return "CUBEB_STATE_DRAINED";
    case CUBEB_STATE_ERROR:
        return "CUBEB_STATE_ERROR";
    default:
        return "?";
    }
}

void CubebAudioClock::OnStateCallback(cubeb_state state)
{
    if (state == CUBEB_STATE_DRAINED) {
        // Publishes the drained state to other threads before PlaybackEnded goes out.
        drained.store(true, std::memory_order_release);
        Notify(PlaybackEnded);
    }
    LogMessage("CubebAudioClock::OnStateCallback() state=%s\n", StateName(state));
}

HRESULT CreateCubebAudioClock(VideoDecoder* decoder, std::unique_ptr<PlaybackClock>* clock)
{
    GUARD_CONDITION(decoder != nullptr && clock != nullptr, E_POINTER);
    std::shared_ptr<MediaType> type;
    GUARD_HR(decoder->GetAudioMediaType(&type));
    // A missing rate or channel count reads as 0, which Open refuses. A missing width reads as 16
    // bits, giving 2 bytes per sample.
    const uint32_t rate = MFGetAttributeUINT32(*type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    const uint32_t channels = MFGetAttributeUINT32(*type, MF_MT_AUDIO_NUM_CHANNELS, 0);
    const uint32_t bits = MFGetAttributeUINT32(*type, MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    auto audioClock = std::make_unique<CubebAudioClock>(decoder, rate, channels, bits / 8);
    // Opening before handing the clock out reports a failure here, and leaves `*clock` untouched
    // when it fails.
    GUARD_HR(audioClock->Open());
    *clock = std::move(audioClock);
    return S_OK;
}
