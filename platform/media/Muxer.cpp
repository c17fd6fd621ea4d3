/*
 * Builds an MP4 output context over a caller's AVIOContext and writes encoded or copied packets
 * into it. Create comes first. Streams and tags are added before WriteHeader, packets go through
 * Encode or WritePacket after it, and Finish writes the trailer. The single packet_ is reused by
 * every Encode call to receive the encoder's output.
 */
#include "platform/media/Muxer.h"

#include "platform/media/AVOptions.h"
#include "platform/media/Encoder.h"

HRESULT Muxer::Create(AVIOContext* io, std::unique_ptr<Muxer>* muxer)
{
    GUARD_CONDITION(muxer != nullptr && io != nullptr, E_POINTER);
    std::unique_ptr<Muxer> created(new Muxer());
    AVFormatContext* context = nullptr;
    GUARD_HR(AVCheck(avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr),
                     "avformat_alloc_output_context2"));
    created->format_.reset(context);
    created->packet_.reset(av_packet_alloc());
    GUARD_CONDITION(created->packet_ != nullptr, E_OUTOFMEMORY);
    created->format_->pb = io;
    // Marks pb as supplied by the caller rather than opened by libavformat.
    created->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    *muxer = std::move(created);
    return S_OK;
}

HRESULT Muxer::AddStream(AVCodecContext* codec, const Encoder& encoder, AVDictionary** options,
                         AVStream** stream)
{
    GUARD_CONDITION(codec != nullptr && stream != nullptr, E_POINTER);
    // The MP4 muxer sets AVFMT_GLOBALHEADER, so the encoder must put its codec headers in
    // extradata. The flag only takes effect if set before avcodec_open2.
    if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    GUARD_HR(encoder.Configure(codec, options));
    GUARD_HR(AVCheck(avcodec_open2(codec, encoder.GetCodec(), options), "avcodec_open2"));
    AVStream* created = avformat_new_stream(format_.get(), nullptr);
    GUARD_CONDITION(created != nullptr, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avcodec_parameters_from_context(created->codecpar, codec),
                     "avcodec_parameters_from_context"));
    // This time base is only a request: avformat_write_header may change it. That is why Encode
    // rescales into stream->time_base as each packet is written, not at setup.
    created->time_base = codec->time_base;
    *stream = created;
    return S_OK;
}

HRESULT Muxer::AddCopiedStream(const AVCodecParameters& parameters, AVRational timeBase, AVStream** stream)
{
    GUARD_CONDITION(stream != nullptr, E_POINTER);
    AVStream* created = avformat_new_stream(format_.get(), nullptr);
    GUARD_CONDITION(created != nullptr, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avcodec_parameters_copy(created->codecpar, &parameters), "avcodec_parameters_copy"));
    created->time_base = timeBase;
    *stream = created;
    return S_OK;
}

HRESULT Muxer::WritePacket(AVStream* stream, AVPacket* packet)
{
    GUARD_CONDITION(stream != nullptr && packet != nullptr, E_POINTER);
    // av_interleaved_write_frame queues packets across streams in time-stamp order and takes the
    // packet's data.
    packet->stream_index = stream->index;
    GUARD_HR(AVCheck(av_interleaved_write_frame(format_.get(), packet), "av_interleaved_write_frame"));
    return S_OK;
}

HRESULT Muxer::SetContainerTags(const MovieTags& tags)
{
    GUARD_HR(SetTags(&format_->metadata, tags));
    return S_OK;
}

HRESULT Muxer::SetStreamTags(uint32_t index, const MovieTags& tags)
{
    GUARD_CONDITION(index < format_->nb_streams, E_INVALIDARG);
    GUARD_HR(SetTags(&format_->streams[index]->metadata, tags));
    return S_OK;
}

HRESULT Muxer::WriteHeader()
{
    // Every tag is written, also those MP4 has no atom of its own for (the
    // QuickTime location, make and model as phones write them).
    AVOptions options;
    GUARD_HR(options.Set("movflags", "use_metadata_tags"));
    GUARD_HR(AVCheck(avformat_write_header(format_.get(), options.Address()), "avformat_write_header"));
    // The header step names the library as the encoder; the tags go into the
    // file with the trailer, so the program's own name replaces it here.
    GUARD_CONDITION(av_dict_set(&format_->metadata, "encoder", kProgramEncoderTag, 0) >= 0, E_OUTOFMEMORY);
    return S_OK;
}

HRESULT Muxer::Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
{
    GUARD_HR(AVCheck(avcodec_send_frame(codec, frame), "avcodec_send_frame"));
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet_.get());
        // EAGAIN means the encoder wants more input. EOF follows a drain (a null frame) once every
        // packet is out. Both end this call with success.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return S_OK;
        }
        GUARD_HR(AVCheck(received, "avcodec_receive_packet"));
        // Encoder stamps count in the codec's time base. With 1/30 and a stream base of 1/15360,
        // pts 3 becomes 3 × 15360 / 30 = 1536.
        av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
        // Takes the packet's data, leaving it blank, also on failure.
        GUARD_HR(WritePacket(stream, packet_.get()));
    }
}

HRESULT Muxer::Finish()
{
    GUARD_HR(AVCheck(av_write_trailer(format_.get()), "av_write_trailer"));
    // Pushes any bytes still buffered through the write callback. A failed write is recorded in
    // pb->error rather than returned, hence the check after it.
    avio_flush(format_->pb);
    GUARD_HR(AVCheck(format_->pb->error, "avio_flush"));
    return S_OK;
}
