/*
 * Encodes interleaved 16-bit PCM into one muxer stream. Open checks the PCM input against the
 * output type, builds the codec context and registers the stream with the muxer. It then sets up a
 * converter that only changes the sample format, a FIFO and two frames. Write converts each
 * buffer, appends it to the FIFO and encodes every whole frame; Finish encodes the remainder and
 * drains the encoder. Open must succeed before either is called: `muxer_` is set last, so a
 * non-null `muxer_` marks a completed Open.
 */
#include "platform/media/AudioStreamWriter.h"

#include "platform/media/AVOptions.h"
#include "platform/media/Encoder.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/Muxer.h"
#include "platform/media/ScopedBufferLock.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {
constexpr uint32_t kPcmBitsPerSample = 16;
constexpr AVSampleFormat kEncoderFormat = AV_SAMPLE_FMT_FLTP;
// Encoders that take any frame size are fed frames of this many samples.
constexpr int kDefaultFrameSize = 1024;
} // namespace

HRESULT AudioStreamWriter::Open(const MediaType& outputType, const MediaType& inputType,
                                const Encoder& encoder, Muxer* muxer)
{
    GUARD_CONDITION(muxer != nullptr, E_POINTER);
    GUID subtype = GUID_NULL;
    GUARD_HR(inputType.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_CONDITION(subtype == MFAudioFormat_PCM, MF_E_INVALIDMEDIATYPE);
    uint32_t bits = 0;
    uint32_t channels = 0;
    uint32_t rate = 0;
    GUARD_HR(inputType.GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits));
    GUARD_HR(inputType.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels));
    GUARD_HR(inputType.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate));
    GUARD_CONDITION(bits == kPcmBitsPerSample, MF_E_INVALIDMEDIATYPE);
    uint32_t outputChannels = 0;
    uint32_t outputRate = 0;
    GUARD_HR(outputType.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &outputChannels));
    GUARD_HR(outputType.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &outputRate));
    // The writer encodes; converting rates or channels is the caller's part.
    GUARD_CONDITION(channels == outputChannels && rate == outputRate, MF_E_INVALIDMEDIATYPE);
    // Each planar channel takes one AVFrame data pointer, so there can be no more channels than
    // AV_NUM_DATA_POINTERS; the rate is later cast to int.
    GUARD_CONDITION(channels > 0 && channels <= AV_NUM_DATA_POINTERS && rate > 0 && rate <= INT32_MAX,
                    MF_E_INVALIDMEDIATYPE);
    // A missing bytes-per-second gives 0, and so a bit_rate of 0; otherwise 16000 bytes/s becomes
    // 128000 bits/s.
    const uint32_t bytesPerSecond = MFGetAttributeUINT32(outputType, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0);

    GUARD_CONDITION(encoder.GetCodec()->type == AVMEDIA_TYPE_AUDIO, MF_E_INVALIDMEDIATYPE);
    GUARD_CONDITION(CodecOffers(encoder.GetCodec()->sample_fmts, kEncoderFormat, AV_SAMPLE_FMT_NONE), MF_E_INVALIDMEDIATYPE);
    codec_.reset(avcodec_alloc_context3(encoder.GetCodec()));
    GUARD_CONDITION(codec_ != nullptr, E_OUTOFMEMORY);
    AVCodecContext* c = codec_.get();
    c->sample_fmt = kEncoderFormat;
    c->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&c->ch_layout, static_cast<int>(channels));
    c->bit_rate = static_cast<int64_t>(bytesPerSecond) * 8;
    // With a time base of one over the rate, each pts is a sample count.
    c->time_base = AVRational {1, static_cast<int>(rate)};
    AVOptions options;
    GUARD_HR(muxer->AddStream(c, encoder, options.Address(), &stream_));
    // frame_size is read only after AddStream; 0 there means the encoder has no fixed frame size.
    frameSize_ = c->frame_size > 0 ? c->frame_size : kDefaultFrameSize;

    SwrContext* converter = nullptr;
    // Both sides have the same layout and rate, so the converter only turns interleaved S16 into
    // planar float. It is stored before the result is checked, so a half-made context is still
    // freed.
    const int made = swr_alloc_set_opts2(&converter, &c->ch_layout, kEncoderFormat, c->sample_rate,
                                         &c->ch_layout, AV_SAMPLE_FMT_S16, c->sample_rate, 0, nullptr);
    converter_.reset(converter);
    GUARD_HR(AVCheck(made, "swr_alloc_set_opts2"));
    GUARD_HR(AVCheck(swr_init(converter_.get()), "swr_init"));
    // Sized for one frame; av_audio_fifo_write grows it as needed.
    fifo_.reset(av_audio_fifo_alloc(kEncoderFormat, static_cast<int>(channels), frameSize_));
    GUARD_CONDITION(fifo_ != nullptr, E_OUTOFMEMORY);
    converted_.reset(av_frame_alloc());
    frame_.reset(av_frame_alloc());
    GUARD_CONDITION(converted_ != nullptr && frame_ != nullptr, E_OUTOFMEMORY);
    frame_->format = kEncoderFormat;
    frame_->sample_rate = c->sample_rate;
    GUARD_HR(AVCheck(av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout), "av_channel_layout_copy"));
    frame_->nb_samples = frameSize_;
    // frame_ gets its buffer once, sized for a full frame, and is refilled for every encode.
    GUARD_HR(AVCheck(av_frame_get_buffer(frame_.get(), 0), "av_frame_get_buffer"));
    channels_ = channels;
    muxer_ = muxer;
    return S_OK;
}

HRESULT AudioStreamWriter::EncodeFromFifo(int samples)
{
    // Copy-free reuse needs a frame the encoder no longer holds.
    GUARD_HR(AVCheck(av_frame_make_writable(frame_.get()), "av_frame_make_writable"));
    // Shorter than frameSize_ only for the last frame, sent from Finish.
    frame_->nb_samples = samples;
    const int read = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), samples);
    GUARD_CONDITION(read == samples, E_UNEXPECTED);
    // At 48 kHz with 1024-sample frames and a start of 0, the pts run 0, 1024, 2048.
    frame_->pts = nextPts_;
    nextPts_ += samples;
    const HRESULT hr = muxer_->Encode(codec_.get(), stream_, frame_.get());
    // Restored so that av_frame_make_writable, when it must copy, allocates room for a full frame
    // again.
    frame_->nb_samples = frameSize_;
    return hr;
}

HRESULT AudioStreamWriter::ReserveConverted(int samples)
{
    // Only grows: buffers of 441, then 1024, then 441 samples allocate twice, and the third reuses
    // the second allocation.
    if (samples <= convertedCapacity_) {
        return S_OK;
    }
    // Unref also clears format, rate and layout, so they are set again before the new buffer is
    // allocated.
    av_frame_unref(converted_.get());
    converted_->format = kEncoderFormat;
    converted_->sample_rate = codec_->sample_rate;
    converted_->nb_samples = samples;
    GUARD_HR(AVCheck(av_channel_layout_copy(&converted_->ch_layout, &codec_->ch_layout),
                     "av_channel_layout_copy"));
    GUARD_HR(AVCheck(av_frame_get_buffer(converted_.get(), 0), "av_frame_get_buffer"));
    convertedCapacity_ = samples;
    return S_OK;
}

HRESULT AudioStreamWriter::Write(const MediaSample& sample)
{
    GUARD_CONDITION(muxer_ != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    // Only the first sample's time is used, rescaled from 100-ns ticks to samples; later times and
    // any gaps are ignored. A sample without a time starts at 0.
    if (nextPts_ == AV_NOPTS_VALUE) {
        int64_t time = 0;
        nextPts_ = SUCCEEDED(sample.GetSampleTime(&time)) ? TicksToTimeBase(time, codec_->time_base) : 0;
    }
    uint32_t count = 0;
    GUARD_HR(sample.GetBufferCount(&count));
    // Bytes per sample across all channels. Stereo gives 4, so a 4098-byte buffer yields 1024
    // samples and the 2 spare bytes are dropped.
    const uint32_t blockBytes = channels_ * (kPcmBitsPerSample / 8);
    for (uint32_t b = 0; b < count; ++b) {
        std::shared_ptr<MediaBuffer> buffer;
        GUARD_HR(sample.GetBufferByIndex(b, &buffer));
        ScopedBufferLock lock(*buffer);
        GUARD_HR(lock.Result());
        const int samples = static_cast<int>(lock.CurrentLength() / blockBytes);
        if (samples == 0) {
            continue;
        }
        GUARD_HR(ReserveConverted(samples));
        // Interleaved input lives in a single plane.
        const uint8_t* in[1] = {lock.Data()};
        const int done = swr_convert(converter_.get(), converted_->data, samples, in, samples);
        GUARD_HR(AVCheck(done, "swr_convert"));
        GUARD_HR(AVCheck(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted_->data), done),
                         "av_audio_fifo_write"));
    }
    // Only whole frames are encoded here; the rest waits in the FIFO for the next Write or for
    // Finish.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize_) {
        GUARD_HR(EncodeFromFifo(frameSize_));
    }
    return S_OK;
}

HRESULT AudioStreamWriter::Finish()
{
    GUARD_CONDITION(muxer_ != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    // The leftover samples go out as one short frame before the drain.
    const int left = av_audio_fifo_size(fifo_.get());
    if (left > 0) {
        GUARD_HR(EncodeFromFifo(left));
    }
    // A null frame tells the encoder that no more input follows, so it emits what it still holds.
    GUARD_HR(muxer_->Encode(codec_.get(), stream_, nullptr));
    return S_OK;
}
