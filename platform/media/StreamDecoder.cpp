#include "platform/media/StreamDecoder.h"

HRESULT StreamDecoder::Create(const AVStream& stream, std::unique_ptr<StreamDecoder>* decoder)
{
    GUARD_CONDITION(decoder != nullptr, E_POINTER);
    const AVCodecParameters* parameters = stream.codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        LogMessage("No decoder for codec %s\n", avcodec_get_name(parameters->codec_id));
        return MF_E_TOPO_CODEC_NOT_FOUND;
    }
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    GUARD_CONDITION(context != nullptr, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avcodec_parameters_to_context(context.get(), parameters),
                     "avcodec_parameters_to_context"));
    context->pkt_timebase = stream.time_base;
    // FFmpeg's own threads: as many as it sees fit, across frames and slices.
    context->thread_count = 0;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    GUARD_HR(AVCheck(avcodec_open2(context.get(), codec, nullptr), "avcodec_open2"));
    decoder->reset(new StreamDecoder(std::move(context)));
    return S_OK;
}

HRESULT StreamDecoder::Send(const AVPacket* packet)
{
    if (skipping_ == DecodeSkipping::SomeNonReferenceFrames && packet != nullptr) {
        // Every other packet may be left out if no frame refers to it: in the
        // usual runs of B-frames, every other one of those goes.
        context_->skip_frame = skipNext_ ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        skipNext_ = !skipNext_;
    }
    const int result = avcodec_send_packet(context_.get(), packet);
    if (packet == nullptr) {
        flushed_ = true;
    }
    mayHaveFrames_ = true;
    if (result == AVERROR_INVALIDDATA) {
        AVFailure(result, "avcodec_send_packet");
        return S_OK;
    }
    if (result == AVERROR_EOF && packet == nullptr) {
        return S_OK;
    }
    GUARD_HR(AVCheck(result, "avcodec_send_packet"));
    return S_OK;
}

HRESULT StreamDecoder::Receive(AVFrame* frame, Result* result)
{
    for (;;) {
        const int received = avcodec_receive_frame(context_.get(), frame);
        if (received >= 0) {
            *result = Result::Frame;
            return S_OK;
        }
        if (received == AVERROR(EAGAIN)) {
            mayHaveFrames_ = false;
            *result = Result::Again;
            return S_OK;
        }
        if (received == AVERROR_EOF) {
            *result = Result::Ended;
            return S_OK;
        }
        if (received != AVERROR_INVALIDDATA) {
            GUARD_HR(AVFailure(received, "avcodec_receive_frame"));
        }
        AVFailure(received, "avcodec_receive_frame");
    }
}

void StreamDecoder::Flush()
{
    avcodec_flush_buffers(context_.get());
    mayHaveFrames_ = false;
    flushed_ = false;
}

void StreamDecoder::SetSkipping(DecodeSkipping skipping)
{
    // The codec copies these to its frame threads with each packet sent.
    context_->skip_frame = skipping >= DecodeSkipping::NonReferenceFrames ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    context_->skip_loop_filter = skipping == DecodeSkipping::LoopFilter                ? AVDISCARD_ALL
                                 : skipping != DecodeSkipping::None ? AVDISCARD_NONREF
                                                                    : AVDISCARD_DEFAULT;
    skipping_ = skipping;
}
