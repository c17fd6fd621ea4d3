/*
 * Copies already-encoded AAC packets into a muxer stream without decoding them. Open checks that
 * the source type matches the output's channel count and rate, then describes the stream to the
 * muxer with the codec configuration from MF_MT_USER_DATA. Write turns each one-buffer sample into
 * a packet on that stream and rescales its times. Open must succeed before Write, since muxer_ is
 * set only at its end.
 */
#include "platform/media/AudioPacketWriter.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/Muxer.h"
#include "platform/media/ScopedBufferLock.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <vector>

namespace {
constexpr int kAacFrameSize = 1024;
} // namespace

HRESULT AudioPacketWriter::Open(const MediaType& outputType, const MediaType& type, Muxer* muxer)
{
    GUARD_CONDITION(muxer != nullptr, E_POINTER);
    GUID subtype = GUID_NULL;
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_CONDITION(subtype == MFAudioFormat_AAC, MF_E_INVALIDMEDIATYPE);
    uint32_t channels = 0;
    uint32_t rate = 0;
    GUARD_HR(type.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels));
    GUARD_HR(type.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate));
    GUARD_CONDITION(channels > 0 && rate > 0 && rate <= INT32_MAX, MF_E_INVALIDMEDIATYPE);
    // A copy cannot change the sound's format.
    GUARD_CONDITION(MFGetAttributeUINT32(outputType, MF_MT_AUDIO_NUM_CHANNELS, 0) == channels &&
                        MFGetAttributeUINT32(outputType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0) == rate,
                    MF_E_INVALIDMEDIATYPE);
    std::vector<uint8_t> config;
    GUARD_HR(type.GetBlob(MF_MT_USER_DATA, &config));
    GUARD_CONDITION(!config.empty(), MF_E_INVALIDMEDIATYPE);

    packet_.reset(av_packet_alloc());
    GUARD_CONDITION(packet_ != nullptr, E_OUTOFMEMORY);
    AVCodecParameters parameters {};
    parameters.codec_type = AVMEDIA_TYPE_AUDIO;
    parameters.codec_id = AV_CODEC_ID_AAC;
    parameters.sample_rate = static_cast<int>(rate);
    parameters.frame_size = kAacFrameSize;
    av_channel_layout_default(&parameters.ch_layout, static_cast<int>(channels));
    // Average bytes per second times eight; a type without it gives zero.
    parameters.bit_rate = int64_t {MFGetAttributeUINT32(type, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0)} * 8;
    // FFmpeg frees extradata it was handed, and reads past its end: padded.
    parameters.extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    GUARD_CONDITION(parameters.extradata != nullptr, E_OUTOFMEMORY);
    std::memcpy(parameters.extradata, config.data(), config.size());
    parameters.extradata_size = static_cast<int>(config.size());
    // One tick per sample: at 48000 Hz a 1024-sample frame lasts 1024 ticks.
    const HRESULT hr = muxer->AddCopiedStream(parameters, AVRational {1, static_cast<int>(rate)}, &stream_);
    // Both are freed whether or not the stream was added, since the parameters live only on this
    // stack frame.
    av_freep(&parameters.extradata);
    av_channel_layout_uninit(&parameters.ch_layout);
    GUARD_HR(hr);
    muxer_ = muxer;
    return S_OK;
}

HRESULT AudioPacketWriter::Write(const MediaSample& sample)
{
    GUARD_CONDITION(muxer_ != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    // Counted before any check, so the logged number is the 1-based position among all Write
    // calls, failed ones included.
    ++written_;
    // The reader hands one packet in one buffer.
    uint32_t count = 0;
    GUARD_HR(sample.GetBufferCount(&count));
    GUARD_CONDITION(count == 1, MF_E_INVALIDMEDIATYPE);
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(sample.GetBufferByIndex(0, &buffer));
    ScopedBufferLock lock(*buffer);
    GUARD_HR(lock.Result());
    GUARD_CONDITION(lock.CurrentLength() > 0 && lock.CurrentLength() <= INT32_MAX, MF_E_INVALIDMEDIATYPE);
    GUARD_HR(AVCheck(av_new_packet(packet_.get(), static_cast<int>(lock.CurrentLength())), "av_new_packet"));
    std::memcpy(packet_->data, lock.Data(), lock.CurrentLength());
    int64_t time = 0;
    int64_t duration = 0;
    GUARD_HR(sample.GetSampleTime(&time));
    // Uses the stream's time base rather than 1/rate, since a muxer may change a stream's time
    // base when it writes its header.
    packet_->pts = TicksToTimeBase(time, stream_->time_base);
    // Audio packets are not reordered, so decode time equals presentation time.
    packet_->dts = packet_->pts;
    if (SUCCEEDED(sample.GetSampleDuration(&duration)) && duration > 0) {
        packet_->duration = TicksToTimeBase(duration, stream_->time_base);
    }
    // Each AAC frame decodes on its own, so every packet is a key frame.
    packet_->flags |= AV_PKT_FLAG_KEY;
    const HRESULT hr = muxer_->WritePacket(stream_, packet_.get());
    if (FAILED(hr)) {
        LogMessage("Failed writing copied sound packet %llu\n", static_cast<unsigned long long>(written_));
    }
    return hr;
}
