/*
 * Turns each decoded audio frame into a new buffer of packed signed 16-bit samples, keeping the
 * frame's rate and channel layout so swresample changes only the sample format. Convert records
 * the frame's rate and channel count, asks PrepareResampler for a converter matching the frame,
 * then converts into a buffer sized for the frame's samples. The converter is rebuilt only when
 * format, rate or layout change, or after Reset drops it.
 */
#include "platform/media/AudioConverter.h"

#include "platform/media/ScopedBufferLock.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

HRESULT AudioConverter::PrepareResampler(const AVFrame& frame)
{
    const auto sourceFormat = static_cast<AVSampleFormat>(frame.format);
    if (swr_ && swrFormat_ == sourceFormat && swrRate_ == frame.sample_rate &&
        av_channel_layout_compare(&swrLayout_, &frame.ch_layout) == 0) {
        return S_OK;
    }
    av_channel_layout_uninit(&swrLayout_);
    GUARD_HR(AVCheck(av_channel_layout_copy(&swrLayout_, &frame.ch_layout), "av_channel_layout_copy"));
    AVChannelLayout layout {};
    // An unordered layout gets the default order for its count, e.g. two channels become stereo,
    // and serves as both input and output, so nothing is remixed.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    } else {
        GUARD_HR(AVCheck(av_channel_layout_copy(&layout, &frame.ch_layout), "av_channel_layout_copy"));
    }
    SwrContext* created = nullptr;
    const int result = swr_alloc_set_opts2(&created, &layout, AV_SAMPLE_FMT_S16, frame.sample_rate, &layout,
                                           sourceFormat, frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    swr_.reset(created);
    GUARD_HR(AVCheck(result, "swr_alloc_set_opts2"));
    GUARD_HR(AVCheck(swr_init(swr_.get()), "swr_init"));
    swrFormat_ = sourceFormat;
    swrRate_ = frame.sample_rate;
    return S_OK;
}

HRESULT AudioConverter::Convert(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer, uint32_t* samples,
                                bool* changed)
{
    GUARD_CONDITION(frame.sample_rate > 0 && frame.ch_layout.nb_channels > 0 && frame.nb_samples >= 0,
                    E_UNEXPECTED);
    const auto rate = static_cast<uint32_t>(frame.sample_rate);
    const auto channels = static_cast<uint32_t>(frame.ch_layout.nb_channels);
    *changed = rate != sampleRate_ || channels != channels_;
    sampleRate_ = rate;
    channels_ = channels;
    GUARD_HR(PrepareResampler(frame));

    constexpr uint32_t kBytesPerSample = 2;
    // Two bytes per channel per sample: 1024 stereo samples need 4096 bytes.
    const uint32_t blockAlign = channels * kBytesPerSample;
    std::shared_ptr<MediaBuffer> created;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(frame.nb_samples) * blockAlign, &created));
    int converted = 0;
    {
        ScopedBufferLock lock(*created);
        GUARD_HR(lock.Result());
        uint8_t* data = lock.Data();
        converted = swr_convert(swr_.get(), &data, frame.nb_samples,
                                const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    }
    GUARD_HR(AVCheck(converted, "swr_convert"));
    GUARD_HR(created->SetCurrentLength(static_cast<uint32_t>(converted) * blockAlign));
    *samples = static_cast<uint32_t>(converted);
    *buffer = std::move(created);
    return S_OK;
}
