#include "platform/media/StreamDecoder.h"

#include <cstddef>
#include <cstdint>

namespace {

// Whether the first picture slice of an H.264 or HEVC packet is one no other
// frame refers to (the decoder's own test for skipping); `unknown` for other
// codecs or data it cannot read. Packets are length-prefixed as in MP4 when
// the stream's set-up says so, else start-code delimited.
enum class PacketReference { Referenced, NotReferenced, Unknown };

PacketReference ReferenceOfNal(AVCodecID codec, const uint8_t* nal, size_t size, bool* picture)
{
    *picture = false;
    if (codec == AV_CODEC_ID_H264 && size >= 1) {
        const int type = nal[0] & 0x1f;
        if (type < 1 || type > 5) {
            return PacketReference::Unknown;
        }
        *picture = true;
        return (nal[0] & 0x60) == 0 ? PacketReference::NotReferenced : PacketReference::Referenced;
    }
    if (codec == AV_CODEC_ID_HEVC && size >= 2) {
        const int type = (nal[0] >> 1) & 0x3f;
        if (type > 31) {
            return PacketReference::Unknown;
        }
        *picture = true;
        // Sub-layer non-reference pictures: TRAIL_N, TSA_N, STSA_N, RADL_N, RASL_N and the reserved even types.
        return type <= 14 && type % 2 == 0 ? PacketReference::NotReferenced : PacketReference::Referenced;
    }
    return PacketReference::Unknown;
}

PacketReference ReferenceOfPacket(const AVCodecContext& context, const AVPacket& packet)
{
    const AVCodecID codec = context.codec_id;
    if ((codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) || packet.data == nullptr) {
        return PacketReference::Unknown;
    }
    const uint8_t* data = packet.data;
    const auto size = static_cast<size_t>(packet.size);
    const uint8_t* extra = context.extradata;
    const auto extraSize = static_cast<size_t>(context.extradata_size);
    size_t lengthSize = 0; // 0: start codes
    if (extra != nullptr && extraSize > 0 && extra[0] == 1) {
        if (codec == AV_CODEC_ID_H264 && extraSize > 4) {
            lengthSize = (extra[4] & 3u) + 1;
        } else if (codec == AV_CODEC_ID_HEVC && extraSize > 21) {
            lengthSize = (extra[21] & 3u) + 1;
        } else {
            return PacketReference::Unknown;
        }
    }
    const auto startCodeAt = [data, size](size_t from) {
        while (from + 3 <= size && !(data[from] == 0 && data[from + 1] == 0 && data[from + 2] == 1)) {
            ++from;
        }
        return from + 3 <= size ? from : size;
    };
    // Only the NAL headers up to the first picture are read; a start-coded
    // packet is searched no further than the start of that picture.
    size_t at = lengthSize > 0 ? 0 : startCodeAt(0);
    while (at < size) {
        size_t nalSize = 0;
        if (lengthSize > 0) {
            if (size - at < lengthSize) {
                return PacketReference::Unknown;
            }
            for (size_t i = 0; i < lengthSize; ++i) {
                nalSize = (nalSize << 8) | data[at + i];
            }
            at += lengthSize;
            if (nalSize > size - at) {
                return PacketReference::Unknown;
            }
        } else {
            at += 3;
            nalSize = size - at; // at least its header; its end is found only if it is not the picture
        }
        bool picture = false;
        const PacketReference reference = ReferenceOfNal(codec, data + at, nalSize, &picture);
        if (picture) {
            return reference;
        }
        at = lengthSize > 0 ? at + nalSize : startCodeAt(at);
    }
    return PacketReference::Unknown;
}

} // namespace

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
    if ((skipping_ == DecodeSkipping::QuarterNonReferenceFrames ||
         skipping_ == DecodeSkipping::HalfNonReferenceFrames) &&
        packet != nullptr) {
        // One in four (or two) of the frames no other refers to is left out.
        // Where the packet cannot be read, it counts as one of them: in the
        // usual runs of B-frames that leaves out about as many.
        if (ReferenceOfPacket(*context_, *packet) != PacketReference::Referenced) {
            const uint32_t every = skipping_ == DecodeSkipping::QuarterNonReferenceFrames ? 4 : 2;
            context_->skip_frame = ++nonReferenceCount_ % every == 0 ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        }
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
