#pragma once
// Converts decoded sound to the reader's audio output, 16-bit interleaved PCM
// at the sound's own rate and channel count, with swresample.

#include "platform/media/AVUtils.h"
#include "platform/media/MediaBuffer.h"

#include <memory>

class AudioConverter {
public:
    AudioConverter(uint32_t sampleRate, uint32_t channels) : sampleRate_(sampleRate), channels_(channels) {}
    ~AudioConverter() { av_channel_layout_uninit(&swrLayout_); }
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // The rate and channels of the last converted sound (or those given before any).
    uint32_t SampleRate() const { return sampleRate_; }
    uint32_t Channels() const { return channels_; }

    // Converts one frame into a new buffer of `*samples` sample frames.
    // *changed tells that its rate or channel count differs from before.
    HRESULT Convert(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer, uint32_t* samples,
                    bool* changed);
    // Forgets the conversion's state, for a seek.
    void Reset() { swr_.reset(); }

private:
    HRESULT PrepareResampler(const AVFrame& frame);

    uint32_t sampleRate_;
    uint32_t channels_;
    SwrContextPtr swr_;
    AVSampleFormat swrFormat_ = AV_SAMPLE_FMT_NONE;
    int swrRate_ = 0;
    AVChannelLayout swrLayout_ {};
};
