#include "playback/PlaybackClocks.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"
#include "playback/VideoDecoder.h"

#include <algorithm>
#include <cstring>

cubeb* g_cubebContext = nullptr;

namespace {
constexpr int64_t kTicksPerMs = 10'000;
constexpr double kTicksPerSecond = 10'000'000.0;
constexpr uint32_t kOutputLatencyMs = 250;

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

SystemClock::SystemClock(VideoDecoder* decoder)
    : decoder(decoder), duration(decoder != nullptr ? decoder->GetDuration() : 0)
{
}

HRESULT SystemClock::Start()
{
    if (paused) {
        startTick = QueryTickCount();
        paused = false;
    }
    return S_OK;
}

HRESULT SystemClock::Pause()
{
    if (!paused) {
        const uint64_t tick = QueryTickCount();
        paused = true;
        accumulated += tick - startTick;
    }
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
        *time = static_cast<int64_t>(accumulated) * kTicksPerMs;
        return S_OK;
    }
    int64_t t = static_cast<int64_t>(accumulated + QueryTickCount() - startTick) * kTicksPerMs;
    if (t > duration) {
        if (!endedNotified) {
            endedNotified = true;
            Notify(PlaybackEnded);
        }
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
    const uint32_t n = std::min(count, maxValues);
    std::memcpy(destination, data.data() + offset, n * sizeof(int16_t));
    offset += n;
    count -= n;
    if (count == 0) {
        offset = 0;
    }
    return n;
}

HRESULT PendingSamples::Store(const int16_t* values, uint32_t n)
{
    GUARD_CONDITION(offset == 0 && count == 0, E_FAIL);
    if (n > capacity) {
        data.assign(n, 0);
        capacity = n;
    }
    std::memcpy(data.data(), values, n * sizeof(int16_t));
    count = n;
    return S_OK;
}

// ---- CubebAudioClock

CubebAudioClock::CubebAudioClock(VideoDecoder* decoder, uint32_t rate, uint32_t channels,
                                 uint32_t bytesPerSample)
    : decoder(decoder), rate(rate), channels(channels), bytesPerSample(bytesPerSample)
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
    const uint32_t latencyFrames = rate * kOutputLatencyMs / 1000;
    const int result = cubeb_stream_init(g_cubebContext, &stream, "Pivora Stream", nullptr, nullptr,
                                         nullptr, &params, latencyFrames, DataCallback, StateCallback,
                                         this);
    if (result != CUBEB_OK) {
        stream = nullptr;
        LogMessage("cubeb_stream_init failed, error=%d\n", result);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CubebAudioClock::Start()
{
    if (paused && stream != nullptr) {
        cubeb_stream_start(stream);
        paused = false;
    }
    return S_OK;
}

HRESULT CubebAudioClock::Pause()
{
    if (!paused && stream != nullptr) {
        cubeb_stream_stop(stream);
        paused = true;
    }
    return S_OK;
}

HRESULT CubebAudioClock::Close()
{
    Pause();
    if (stream != nullptr) {
        cubeb_stream_destroy(stream);
        stream = nullptr;
    }
    return S_OK;
}

HRESULT CubebAudioClock::GetTime(int64_t* time)
{
    GUARD_CONDITION(time != nullptr, E_POINTER);
    if (stream == nullptr) {
        return E_FAIL;
    }
    uint64_t position = 0;
    if (cubeb_stream_get_position(stream, &position) != CUBEB_OK) {
        return E_FAIL;
    }
    // Some servers report a position beyond the sound handed to them.
    position = std::min(position, framesWritten.load(std::memory_order_acquire));
    *time = static_cast<int64_t>(static_cast<double>(position) * kTicksPerSecond / rate);
    return S_OK;
}

long CubebAudioClock::FillBuffer(void* output, long frames)
{
    auto* out = static_cast<int16_t*>(output);
    uint32_t needed = channels * static_cast<uint32_t>(frames);
    uint32_t filled = 0;
    std::memset(out, 0, needed * sizeof(int16_t));

    const auto finish = [&]() -> long {
        const uint32_t written = filled / channels;
        framesWritten.fetch_add(written, std::memory_order_release);
        return static_cast<long>(written);
    };

    if (pending.Count() > 0) {
        const uint32_t n = pending.Take(out, needed);
        filled += n;
        needed -= n;
    }
    if (needed == 0 || endOfStream) {
        return finish();
    }

    for (;;) {
        std::unique_ptr<DecodedSample> decoded = decoder->PopAudioSample();
        if (decoded == nullptr || (decoded->streamFlags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            endOfStream = true;
        }
        if (decoded == nullptr) {
            return finish();
        }

        std::shared_ptr<MediaBuffer> buffer;
        HRESULT hr = decoded->sample->ConvertToContiguousBuffer(&buffer);
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
            return -1;
        }
        uint8_t* data = nullptr;
        uint32_t maxLength = 0;
        uint32_t currentLength = 0;
        hr = buffer->Lock(&data, &maxLength, &currentLength);
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
            return -1;
        }
        const uint32_t available = currentLength / bytesPerSample;
        const uint32_t n = std::min(needed, available);
        std::memcpy(out + filled, data, n * sizeof(int16_t));
        filled += n;
        needed -= n;
        if (n < available) {
            hr = pending.Store(reinterpret_cast<const int16_t*>(data) + n, available - n);
            if (FAILED(hr)) {
                LOG_HR_FAILED(hr);
                buffer->Unlock();
                return -1;
            }
        }
        buffer->Unlock();

        if (endOfStream || needed == 0) {
            return finish();
        }
    }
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
        Notify(PlaybackEnded);
    }
    LogMessage("CubebAudioClock::OnStateCallback() state=%s\n", StateName(state));
}

HRESULT CreateCubebAudioClock(VideoDecoder* decoder, std::unique_ptr<PlaybackClock>* clock)
{
    GUARD_CONDITION(decoder != nullptr && clock != nullptr, E_POINTER);
    std::shared_ptr<MediaType> type;
    GUARD_HR(decoder->GetAudioMediaType(&type));
    const uint32_t rate = MFGetAttributeUINT32(*type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    const uint32_t channels = MFGetAttributeUINT32(*type, MF_MT_AUDIO_NUM_CHANNELS, 0);
    const uint32_t bits = MFGetAttributeUINT32(*type, MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    auto audioClock = std::make_unique<CubebAudioClock>(decoder, rate, channels, bits / 8);
    GUARD_HR(audioClock->Open());
    *clock = std::move(audioClock);
    return S_OK;
}
