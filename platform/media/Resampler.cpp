/*
 * Wraps swresample as a converter of 16-bit interleaved PCM that follows the transform's call
 * order. SetInputType reads and keeps the input format and drops any context, and SetOutputType,
 * which needs the input set first, builds the context through Impl::Open. ProcessInput pushes
 * every input frame into the context without taking any output, and ProcessOutput pulls what is
 * ready into the caller's buffer. The flush message reopens the context, and the drain message
 * makes ProcessOutput flush the filter's tail. The draining flag is set by a drain and cleared
 * only when the context is reopened.
 */
#include "platform/media/Resampler.h"

#include "platform/media/AVUtils.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/ScopedBufferLock.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {
// Upper bound for SetHalfFilterLength, so the filter_size given to swresample is at most 120.
constexpr int32_t kMaxHalfFilterLength = 60;
constexpr uint32_t kBytesPerSample = 2;

struct PcmFormat {
    uint32_t rate = 0;
    uint32_t channels = 0;
};

// Accepts only 16-bit PCM. The rate is capped at INT32_MAX so the int casts in Impl::Open keep its
// value, and the channel count must be 1 to 64.
HRESULT ReadPcmFormat(const MediaType& type, PcmFormat* format)
{
    GUID subtype = GUID_NULL;
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_CONDITION(subtype == MFAudioFormat_PCM, MF_E_INVALIDMEDIATYPE);
    uint32_t bits = 0;
    GUARD_HR(type.GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits));
    GUARD_CONDITION(bits == kBytesPerSample * 8, MF_E_INVALIDMEDIATYPE);
    GUARD_HR(type.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &format->rate));
    GUARD_HR(type.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &format->channels));
    GUARD_CONDITION(format->rate > 0 && format->rate <= INT32_MAX && format->channels > 0 &&
                        format->channels <= 64,
                    MF_E_INVALIDMEDIATYPE);
    return S_OK;
}
} // namespace

struct Resampler::Impl {
    HRESULT Open();

    SwrContextPtr context;
    // Read only by Open, so a change takes effect from the next SetOutputType or flush.
    int32_t halfFilterLength = 16;
    PcmFormat input;
    PcmFormat output;
    bool draining = false; // after a drain the buffered tail is flushed out
};

HRESULT Resampler::Impl::Open()
{
    GUARD_CONDITION(input.rate != 0 && output.rate != 0, MF_E_TRANSFORM_TYPE_NOT_SET);
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    // Each side gets the default layout for its channel count; for example, 2 channels gives
    // stereo.
    av_channel_layout_default(&inLayout, static_cast<int>(input.channels));
    av_channel_layout_default(&outLayout, static_cast<int>(output.channels));
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16,
                                         static_cast<int>(output.rate), &inLayout, AV_SAMPLE_FMT_S16,
                                         static_cast<int>(input.rate), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // The context is taken into the owning pointer before the result is checked, so whatever the
    // call left in raw is owned on both paths.
    context.reset(raw);
    GUARD_HR(AVCheck(made, "swr_alloc_set_opts2"));
    if (input.channels == 1 && output.channels == 2) {
        // Mono plays at its own level from both speakers (swresample's default
        // would lower it by 3 dB).
        const double bothAtFullLevel[2] = {1.0, 1.0};
        // With one input channel the matrix holds one coefficient per output channel, so a stride
        // of 1 steps from the left channel's row to the right channel's.
        GUARD_HR(AVCheck(swr_set_matrix(context.get(), bothAtFullLevel, 1), "swr_set_matrix"));
    }
    // swresample's filter size counts the taps on both sides of the centre.
    GUARD_HR(AVCheck(av_opt_set_int(context.get(), "filter_size", 2 * halfFilterLength, 0),
                     "av_opt_set_int"));
    // Options must be set before swr_init applies them. For example, the default half length of 16
    // arrives here as a filter_size of 32.
    GUARD_HR(AVCheck(swr_init(context.get()), "swr_init"));
    // Reopening is also how a flush ends a drain, which lets ProcessInput accept samples again.
    draining = false;
    return S_OK;
}

Resampler::Resampler() : impl_(std::make_unique<Impl>()) {}

Resampler::~Resampler() = default;

HRESULT Resampler::SetHalfFilterLength(int32_t length)
{
    GUARD_CONDITION(length >= 1 && length <= kMaxHalfFilterLength, E_INVALIDARG);
    impl_->halfFilterLength = length;
    return S_OK;
}

HRESULT Resampler::SetInputType(uint32_t streamIndex, const MediaType& type, uint32_t /*flags*/)
{
    GUARD_CONDITION(streamIndex == 0, MF_E_INVALIDSTREAMNUMBER);
    PcmFormat format;
    GUARD_HR(ReadPcmFormat(type, &format));
    impl_->input = format;
    // Without a context, ProcessInput and ProcessOutput return MF_E_TRANSFORM_TYPE_NOT_SET until
    // SetOutputType builds a new one from both formats.
    impl_->context.reset();
    return S_OK;
}

HRESULT Resampler::SetOutputType(uint32_t streamIndex, const MediaType& type, uint32_t /*flags*/)
{
    GUARD_CONDITION(streamIndex == 0, MF_E_INVALIDSTREAMNUMBER);
    // The input type must come first, because Open needs both formats.
    GUARD_CONDITION(impl_->input.rate != 0, MF_E_TRANSFORM_TYPE_NOT_SET);
    PcmFormat format;
    GUARD_HR(ReadPcmFormat(type, &format));
    impl_->output = format;
    GUARD_HR(impl_->Open());
    return S_OK;
}

HRESULT Resampler::ProcessMessage(MFT_MESSAGE_TYPE message, uintptr_t /*parameter*/)
{
    switch (message) {
    case MFT_MESSAGE_COMMAND_FLUSH:
        // Drops whatever is buffered by starting afresh.
        if (impl_->context) {
            // A flush before any output type is set has nothing to drop and succeeds.
            GUARD_HR(impl_->Open());
        }
        return S_OK;
    case MFT_MESSAGE_COMMAND_DRAIN:
        GUARD_CONDITION(impl_->context != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
        impl_->draining = true;
        return S_OK;
    case MFT_MESSAGE_NOTIFY_BEGIN_STREAMING:
    case MFT_MESSAGE_NOTIFY_END_STREAMING:
    case MFT_MESSAGE_NOTIFY_END_OF_STREAM:
    case MFT_MESSAGE_NOTIFY_START_OF_STREAM:
        return S_OK;
    }
    // Any other message value ends in E_INVALIDARG.
    const bool knownMessage = false;
    GUARD_CONDITION(knownMessage, E_INVALIDARG);
    return E_INVALIDARG;
}

HRESULT Resampler::ProcessInput(uint32_t streamIndex, const MediaSample& sample, uint32_t /*flags*/)
{
    GUARD_CONDITION(streamIndex == 0, MF_E_INVALIDSTREAMNUMBER);
    GUARD_CONDITION(impl_->context != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    // After a drain, input is refused until a flush or a new output type reopens the context.
    GUARD_CONDITION(!impl_->draining, MF_E_NOTACCEPTING);
    uint32_t count = 0;
    GUARD_HR(sample.GetBufferCount(&count));
    // This is the number of bytes in one interleaved frame. For stereo it is 4, so a 1002-byte
    // buffer passes 250 frames and its last 2 bytes are not read.
    const uint32_t blockBytes = impl_->input.channels * kBytesPerSample;
    for (uint32_t b = 0; b < count; ++b) {
        std::shared_ptr<MediaBuffer> buffer;
        GUARD_HR(sample.GetBufferByIndex(b, &buffer));
        ScopedBufferLock lock(*buffer);
        GUARD_HR(lock.Result());
        const uint8_t* planes[1] = {lock.Data()};
        // No output room: swresample keeps all of it for ProcessOutput.
        const int taken = swr_convert(impl_->context.get(), nullptr, 0, planes,
                                      static_cast<int>(lock.CurrentLength() / blockBytes));
        GUARD_HR(AVCheck(taken, "swr_convert"));
    }
    return S_OK;
}

HRESULT Resampler::ProcessOutput(uint32_t /*flags*/, MediaSample& sample)
{
    GUARD_CONDITION(impl_->context != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(sample.GetBufferByIndex(0, &buffer));
    // Capacity is counted in whole output frames; for example, a 4096-byte stereo buffer takes at
    // most 1024.
    const uint32_t blockBytes = impl_->output.channels * kBytesPerSample;
    int produced = 0;
    {
        // The lock lives in its own scope so that it ends before SetCurrentLength is called on the
        // same buffer.
        ScopedBufferLock lock(*buffer);
        GUARD_HR(lock.Result());
        uint8_t* planes[1] = {lock.Data()};
        // A non-null but empty input gives what is ready without flushing the
        // filter's tail; a null input (only when draining) flushes it.
        const uint8_t* noInput[1] = {lock.Data()};
        produced = swr_convert(impl_->context.get(), planes,
                               static_cast<int>(lock.MaxLength() / blockBytes),
                               impl_->draining ? nullptr : noInput, 0);
        GUARD_HR(AVCheck(produced, "swr_convert"));
    }
    GUARD_HR(buffer->SetCurrentLength(static_cast<uint32_t>(produced) * blockBytes));
    // Zero frames gives MF_E_TRANSFORM_NEED_MORE_INPUT, both while waiting for input and once a
    // drained tail is used up.
    return produced > 0 ? S_OK : MF_E_TRANSFORM_NEED_MORE_INPUT;
}
