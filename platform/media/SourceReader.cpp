#include "platform/media/SourceReader.h"

#include "platform/media/AVUtils.h"
#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/StreamTypes.h"
#include "util/MediaTime.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr AVRational kHundredNanoseconds = {1, 10000000};

// Container demuxers a movie may be read with. Playlist, concatenation and
// image-sequence formats are left out: they open further files (or URLs)
// named inside the movie.
constexpr const char* kAllowedFormats =
    "mov,mp4,m4a,3gp,3g2,mj2,avi,asf,matroska,webm,flv,mpegts,mpeg,ogg,wav,mp3,aac,flac,amr";
constexpr const char* kAllowedProtocols = "file";

enum class Output { Native, Rgb32, Nv12, Pcm };

using AVBufferPoolPtr =
    std::unique_ptr<AVBufferPool, AVDeleter<decltype(&av_buffer_pool_uninit), &av_buffer_pool_uninit>>;

int64_t ToHundredNanoseconds(int64_t timestamp, AVRational timeBase)
{
    return av_rescale_q(timestamp, timeBase, kHundredNanoseconds);
}

// A time stamp as 100-ns ticks from the movie's start; AV_NOPTS_VALUE when there
// is none or when 64 bits of ticks cannot hold it, as in some damaged files.
int64_t TicksFromStart(int64_t stamp, AVRational timeBase, int64_t startTime)
{
    // av_rescale_q gives INT64_MIN (AV_NOPTS_VALUE) for a result that does not fit.
    const int64_t ticks = stamp != AV_NOPTS_VALUE ? ToHundredNanoseconds(stamp, timeBase) : AV_NOPTS_VALUE;
    int64_t fromStart = AV_NOPTS_VALUE;
    if (ticks == AV_NOPTS_VALUE || __builtin_sub_overflow(ticks, startTime, &fromStart)) {
        return AV_NOPTS_VALUE;
    }
    return fromStart;
}

bool SameColour(const YuvColour& a, const YuvColour& b)
{
    return a.matrix == b.matrix && a.range == b.range;
}

} // namespace

// One thread at a time uses a reader; nothing in it is shared between threads
// except the sample memory it hands out, which the pools keep alive.
struct SourceReader::Impl {
    struct Stream {
        Stream() = default;
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        ~Stream() { av_channel_layout_uninit(&swrLayout); }

        AVStream* av = nullptr;
        GUID major = GUID_NULL;
        bool selected = false;
        std::shared_ptr<MediaType> nativeType;
        std::shared_ptr<MediaType> currentType; // null until an output type is set
        Output output = Output::Native;

        AVCodecContextPtr decoder;
        bool mayHaveFrames = false; // a packet went in since the decoder last answered EAGAIN
        bool flushed = false;       // the decoder was told the stream ended
        bool ended = false;         // end of stream was delivered
        int64_t nextTime = AV_NOPTS_VALUE; // 100-ns, for frames without a time stamp

        // Video: the current output type's picture and the conversion into it.
        VideoOutputFormat video;
        SwsContextPtr sws;
        int swsWidth = 0;
        int swsHeight = 0;
        AVPixelFormat swsFormat = AV_PIX_FMT_NONE;
        YuvColour swsColour;
        AVBufferPoolPtr pool; // output pictures, reused once their samples are released
        uint32_t poolSize = 0;

        // Audio: the current output type and the conversion into it.
        uint32_t sampleRate = 0;
        uint32_t channels = 0;
        SwrContextPtr swr;
        AVSampleFormat swrFormat = AV_SAMPLE_FMT_NONE;
        int swrRate = 0;
        AVChannelLayout swrLayout {};
    };

    struct PendingPacket {
        uint32_t stream;
        AVPacketPtr packet;
    };

    // A delivered read.
    struct Delivery {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        std::shared_ptr<MediaSample> sample;
    };

    enum class Decoded { Frame, Again, Ended };

    static HRESULT OpenInput(const std::string& path, AVFormatInputPtr* opened);
    HRESULT Open(const std::string& path);
    HRESULT Rewind();
    HRESULT ResolveStream(uint32_t index, uint32_t* resolved) const;
    HRESULT SetOutput(Stream& stream, const MediaType& type);
    HRESULT OpenDecoder(Stream& stream);
    HRESULT SetSelection(uint32_t index, bool selected);
    HRESULT Seek(int64_t position);

    HRESULT ReadOne(uint32_t index, Delivery* delivery);
    HRESULT ReadAny(Delivery* delivery);
    HRESULT NextPacket(int wanted, PendingPacket* next, bool* found);
    HRESULT SendPacket(Stream& stream, const AVPacket* packet);
    HRESULT Receive(Stream& stream, Decoded* result);
    HRESULT Deliver(uint32_t index, Delivery* delivery);
    HRESULT DeliverPacket(uint32_t index, const AVPacket& packet, Delivery* delivery);
    void DeliverEnd(uint32_t index, Delivery* delivery);
    HRESULT ConvertVideo(Stream& stream, const AVFrame& frame, Delivery* delivery);
    HRESULT ConvertAudio(Stream& stream, const AVFrame& frame, Delivery* delivery);
    int64_t FrameTime(Stream& stream, const AVFrame& frame) const;

    std::string path;
    AVFormatInputPtr format;
    std::vector<std::unique_ptr<Stream>> streams;
    std::deque<PendingPacket> pending; // demuxed for a stream not yet reading, in file order
    bool demuxEnded = false;
    int64_t startTime = 0; // 100-ns; sample times count from the movie's start
    AVPacketPtr packet;
    AVFramePtr frame;
    uint32_t lastEnded = 0;
};

HRESULT SourceReader::Impl::OpenInput(const std::string& path, AVFormatInputPtr* opened)
{
    AVFormatContext* context = avformat_alloc_context();
    GUARD_CONDITION(context != nullptr, E_OUTOFMEMORY);
    context->protocol_whitelist = av_strdup(kAllowedProtocols);
    context->format_whitelist = av_strdup(kAllowedFormats);
    if (context->protocol_whitelist == nullptr || context->format_whitelist == nullptr) {
        avformat_free_context(context);
        LOG_CONDITION_FAILED(whitelists allocated);
        return E_OUTOFMEMORY;
    }
    // The explicit file protocol keeps a name such as "http:x" or "a:b.mp4" a
    // local file name instead of a URL.
    const std::string url = "file:" + path;
    // avformat_open_input frees the context when it fails.
    const int result = avformat_open_input(&context, url.c_str(), nullptr, nullptr);
    if (result < 0) {
        LogMessage("Cannot open movie %s\n", path.c_str());
        GUARD_HR(AVFailure(result, "avformat_open_input"));
    }
    AVFormatInputPtr input(context);
    GUARD_HR(AVCheck(avformat_find_stream_info(input.get(), nullptr), "avformat_find_stream_info"));
    GUARD_CONDITION(input->nb_streams > 0, MF_E_UNSUPPORTED_BYTESTREAM_TYPE);
    *opened = std::move(input);
    return S_OK;
}

HRESULT SourceReader::Impl::Open(const std::string& path)
{
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    packet.reset(av_packet_alloc());
    frame.reset(av_frame_alloc());
    GUARD_CONDITION(packet && frame, E_OUTOFMEMORY);
    GUARD_HR(OpenInput(path, &format));
    this->path = path;
    if (format->start_time != AV_NOPTS_VALUE && format->start_time > 0) {
        startTime = av_rescale_q(format->start_time, AV_TIME_BASE_Q, kHundredNanoseconds);
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        auto stream = std::make_unique<Stream>();
        stream->av = format->streams[i];
        stream->nativeType = MakeNativeType(format.get(), stream->av);
        stream->nativeType->GetMajorType(&stream->major);
        streams.push_back(std::move(stream));
        // Sound and pictures are read unless deselected; other streams only on request.
        SetSelection(i, streams[i]->major == MFMediaType_Video || streams[i]->major == MFMediaType_Audio);
    }
    return S_OK;
}

HRESULT SourceReader::Impl::ResolveStream(uint32_t index, uint32_t* resolved) const
{
    if (index == MF_SOURCE_READER_FIRST_VIDEO_STREAM || index == MF_SOURCE_READER_FIRST_AUDIO_STREAM) {
        const GUID& wanted =
            index == MF_SOURCE_READER_FIRST_VIDEO_STREAM ? MFMediaType_Video : MFMediaType_Audio;
        for (uint32_t i = 0; i < streams.size(); ++i) {
            if (streams[i]->major == wanted) {
                *resolved = i;
                return S_OK;
            }
        }
        return MF_E_INVALIDSTREAMNUMBER;
    }
    if (index >= streams.size()) {
        return MF_E_INVALIDSTREAMNUMBER;
    }
    *resolved = index;
    return S_OK;
}

HRESULT SourceReader::Impl::SetSelection(uint32_t index, bool selected)
{
    Stream& stream = *streams[index];
    stream.selected = selected;
    // Deselected streams are not even demuxed.
    stream.av->discard = selected ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (!selected) {
        std::erase_if(pending, [index](const PendingPacket& p) { return p.stream == index; });
    }
    return S_OK;
}

HRESULT SourceReader::Impl::OpenDecoder(Stream& stream)
{
    if (stream.decoder) {
        return S_OK;
    }
    const AVCodecParameters* parameters = stream.av->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        LogMessage("No decoder for codec %s\n", avcodec_get_name(parameters->codec_id));
        return MF_E_TOPO_CODEC_NOT_FOUND;
    }
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    GUARD_CONDITION(context != nullptr, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avcodec_parameters_to_context(context.get(), parameters),
                     "avcodec_parameters_to_context"));
    context->pkt_timebase = stream.av->time_base;
    // FFmpeg's own threads: as many as it sees fit, across frames and slices.
    context->thread_count = 0;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    GUARD_HR(AVCheck(avcodec_open2(context.get(), codec, nullptr), "avcodec_open2"));
    stream.decoder = std::move(context);
    stream.mayHaveFrames = false;
    stream.flushed = false;
    return S_OK;
}

HRESULT SourceReader::Impl::SetOutput(Stream& stream, const MediaType& type)
{
    GUID major = GUID_NULL;
    GUID subtype = GUID_NULL;
    GUARD_HR(type.GetMajorType(&major));
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_CONDITION(major == stream.major, MF_E_INVALIDMEDIATYPE);
    Output output = Output::Native;
    if (major == MFMediaType_Video && subtype == MFVideoFormat_RGB32) {
        output = Output::Rgb32;
    } else if (major == MFMediaType_Video && subtype == MFVideoFormat_NV12) {
        output = Output::Nv12;
    } else if (major == MFMediaType_Audio && subtype == MFAudioFormat_PCM) {
        output = Output::Pcm;
    }
    GUARD_CONDITION(output != Output::Native, MF_E_INVALIDMEDIATYPE);
    GUARD_HR(OpenDecoder(stream));

    const AVCodecParameters& par = *stream.av->codecpar;
    stream.output = output;
    stream.sws.reset();
    stream.swr.reset();
    if (output == Output::Pcm) {
        stream.sampleRate = static_cast<uint32_t>(par.sample_rate);
        stream.channels = static_cast<uint32_t>(par.ch_layout.nb_channels);
        stream.currentType = MakePcmOutputType(stream.sampleRate, stream.channels);
        return S_OK;
    }
    VideoOutputFormat& video = stream.video;
    video.subtype = subtype;
    video.width = static_cast<uint32_t>(par.width);
    video.height = static_cast<uint32_t>(par.height);
    video.pixelAspect = av_guess_sample_aspect_ratio(format.get(), stream.av, nullptr);
    if (video.pixelAspect.num <= 0 || video.pixelAspect.den <= 0) {
        video.pixelAspect = AVRational {1, 1};
    }
    video.frameRate = av_guess_frame_rate(format.get(), stream.av, nullptr);
    if (video.frameRate.num <= 0 || video.frameRate.den <= 0) {
        // The container tells no rate; the output type always carries one, and
        // sample times still come from the file.
        constexpr AVRational kAssumedFrameRate = {30, 1};
        video.frameRate = kAssumedFrameRate;
    }
    video.colour = ChooseYuvColour(par.color_space, par.color_range,
                                   static_cast<AVPixelFormat>(par.format), par.height);
    stream.currentType = MakeVideoOutputType(video);
    return S_OK;
}

// Seeking to 0 lands on the first packet at or after 0 and so skips what comes
// before it (such as the encoder-delay packet of AAC in MP4, which the first
// sound samples depend on), and a flushed decoder keeps some state of its own.
// Opening the input and the decoders again gives exactly the first read's samples.
HRESULT SourceReader::Impl::Rewind()
{
    AVFormatInputPtr reopened;
    GUARD_HR(OpenInput(path, &reopened));
    GUARD_CONDITION(reopened->nb_streams == streams.size(), E_UNEXPECTED);
    format = std::move(reopened);
    for (uint32_t i = 0; i < streams.size(); ++i) {
        Stream& stream = *streams[i];
        stream.av = format->streams[i];
        SetSelection(i, stream.selected);
        if (stream.decoder) {
            stream.decoder.reset();
            GUARD_HR(OpenDecoder(stream));
        }
    }
    return S_OK;
}

HRESULT SourceReader::Impl::Seek(int64_t position)
{
    if (position <= 0) {
        GUARD_HR(Rewind());
    } else {
        const int64_t target =
            av_rescale_q(position + startTime, kHundredNanoseconds, AV_TIME_BASE_Q);
        // The key frame at or before the position; failing that, the nearest one.
        int result = avformat_seek_file(format.get(), -1, INT64_MIN, target, target, 0);
        if (result < 0) {
            result = avformat_seek_file(format.get(), -1, INT64_MIN, target, INT64_MAX, 0);
        }
        GUARD_HR(AVCheck(result, "avformat_seek_file"));
    }
    pending.clear();
    demuxEnded = false;
    for (auto& stream : streams) {
        if (stream->decoder) {
            avcodec_flush_buffers(stream->decoder.get());
        }
        stream->mayHaveFrames = false;
        stream->flushed = false;
        stream->ended = false;
        stream->nextTime = AV_NOPTS_VALUE;
        stream->swr.reset();
    }
    return S_OK;
}

HRESULT SourceReader::Impl::NextPacket(int wanted, PendingPacket* next, bool* found)
{
    *found = false;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (wanted < 0 || it->stream == static_cast<uint32_t>(wanted)) {
            *next = std::move(*it);
            pending.erase(it);
            *found = true;
            return S_OK;
        }
    }
    while (!demuxEnded) {
        const int result = av_read_frame(format.get(), packet.get());
        if (result == AVERROR_EOF) {
            demuxEnded = true;
            return S_OK;
        }
        if (result < 0) {
            // Unreadable data ends the input; the streams then end as usual.
            demuxEnded = true;
            return AVFailure(result, "av_read_frame");
        }
        const auto index = static_cast<uint32_t>(packet->stream_index);
        if (index >= streams.size() || !streams[index]->selected) {
            av_packet_unref(packet.get());
            continue;
        }
        AVPacketPtr taken(av_packet_alloc());
        GUARD_CONDITION(taken != nullptr, E_OUTOFMEMORY);
        av_packet_move_ref(taken.get(), packet.get());
        if (wanted < 0 || index == static_cast<uint32_t>(wanted)) {
            *next = PendingPacket {index, std::move(taken)};
            *found = true;
            return S_OK;
        }
        pending.push_back(PendingPacket {index, std::move(taken)});
    }
    return S_OK;
}

HRESULT SourceReader::Impl::SendPacket(Stream& stream, const AVPacket* packet)
{
    const int result = avcodec_send_packet(stream.decoder.get(), packet);
    if (packet == nullptr) {
        stream.flushed = true;
    }
    stream.mayHaveFrames = true;
    if (result == AVERROR_INVALIDDATA) {
        // A damaged packet costs its own frame only, as in any player.
        AVFailure(result, "avcodec_send_packet");
        return S_OK;
    }
    if (result == AVERROR_EOF && packet == nullptr) {
        return S_OK;
    }
    GUARD_HR(AVCheck(result, "avcodec_send_packet"));
    return S_OK;
}

HRESULT SourceReader::Impl::Receive(Stream& stream, Decoded* result)
{
    for (;;) {
        const int received = avcodec_receive_frame(stream.decoder.get(), frame.get());
        if (received >= 0) {
            *result = Decoded::Frame;
            return S_OK;
        }
        if (received == AVERROR(EAGAIN)) {
            stream.mayHaveFrames = false;
            *result = Decoded::Again;
            return S_OK;
        }
        if (received == AVERROR_EOF) {
            *result = Decoded::Ended;
            return S_OK;
        }
        if (received != AVERROR_INVALIDDATA) {
            GUARD_HR(AVFailure(received, "avcodec_receive_frame"));
        }
        AVFailure(received, "avcodec_receive_frame");
    }
}

void SourceReader::Impl::DeliverEnd(uint32_t index, Delivery* delivery)
{
    streams[index]->ended = true;
    lastEnded = index;
    delivery->stream = index;
    delivery->flags |= MF_SOURCE_READERF_ENDOFSTREAM;
    delivery->sample.reset();
}

HRESULT SourceReader::Impl::DeliverPacket(uint32_t index, const AVPacket& packet, Delivery* delivery)
{
    Stream& stream = *streams[index];
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(packet.size), &buffer));
    uint8_t* data = nullptr;
    GUARD_HR(buffer->Lock(&data, nullptr, nullptr));
    std::memcpy(data, packet.data, static_cast<size_t>(packet.size));
    buffer->Unlock();
    GUARD_HR(buffer->SetCurrentLength(static_cast<uint32_t>(packet.size)));
    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(buffer)));
    const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    const int64_t fromStart = TicksFromStart(stamp, stream.av->time_base, startTime);
    const int64_t time = fromStart != AV_NOPTS_VALUE ? fromStart : 0;
    sample->SetSampleTime(time);
    sample->SetSampleDuration(ToHundredNanoseconds(packet.duration, stream.av->time_base));
    delivery->stream = index;
    delivery->time = time;
    delivery->sample = std::move(sample);
    return S_OK;
}

int64_t SourceReader::Impl::FrameTime(Stream& stream, const AVFrame& decoded) const
{
    int64_t stamp = decoded.best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        stamp = decoded.pts;
    }
    const int64_t time = TicksFromStart(stamp, stream.av->time_base, startTime);
    if (time != AV_NOPTS_VALUE) {
        return time;
    }
    return stream.nextTime != AV_NOPTS_VALUE ? stream.nextTime : 0;
}

HRESULT SourceReader::Impl::ConvertVideo(Stream& stream, const AVFrame& decoded, Delivery* delivery)
{
    VideoOutputFormat& video = stream.video;
    const YuvColour colour = ChooseYuvColour(decoded);
    GUARD_CONDITION(decoded.width > 0 && decoded.height > 0, E_UNEXPECTED);
    const auto width = static_cast<uint32_t>(decoded.width);
    const auto height = static_cast<uint32_t>(decoded.height);
    // The current type follows the pictures: a new size or colour is reported
    // with the first sample that has it.
    if (width != video.width || height != video.height || !SameColour(colour, video.colour)) {
        video.width = width;
        video.height = height;
        video.colour = colour;
        stream.currentType = MakeVideoOutputType(video);
        delivery->flags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
    }

    const auto sourceFormat = static_cast<AVPixelFormat>(decoded.format);
    if (!stream.sws || stream.swsWidth != decoded.width || stream.swsHeight != decoded.height ||
        stream.swsFormat != sourceFormat || !SameColour(stream.swsColour, colour)) {
        const AVPixelFormat target = stream.output == Output::Nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
        // Same size in and out: the flags only pick the conversion's rounding,
        // and bicubic matches what the ffmpeg tool uses.
        stream.sws.reset(sws_getContext(decoded.width, decoded.height, sourceFormat, decoded.width,
                                        decoded.height, target, SWS_BICUBIC, nullptr, nullptr,
                                        nullptr));
        if (!stream.sws) {
            LogMessage("Cannot convert pictures from %s\n", av_get_pix_fmt_name(sourceFormat));
            GUARD_HR(MF_E_INVALIDMEDIATYPE);
        }
        if (stream.output == Output::Nv12) {
            // NV12 keeps the source's matrix and range; only the layout changes.
            const int* table = SwsCoefficients(colour.matrix);
            const int range = SwsRange(colour.range);
            constexpr int kUnity = 1 << 16;
            sws_setColorspaceDetails(stream.sws.get(), table, range, table, range, 0, kUnity, kUnity);
        } else {
            GUARD_HR(SetSwsColour(stream.sws.get(), colour, true));
        }
        stream.swsWidth = decoded.width;
        stream.swsHeight = decoded.height;
        stream.swsFormat = sourceFormat;
        stream.swsColour = colour;
    }

    const uint32_t size = OutputImageSize(video);
    if (!stream.pool || stream.poolSize != size) {
        stream.pool.reset(av_buffer_pool_init(size, nullptr));
        GUARD_CONDITION(stream.pool != nullptr, E_OUTOFMEMORY);
        stream.poolSize = size;
    }
    AVBufferRef* memory = av_buffer_pool_get(stream.pool.get());
    GUARD_CONDITION(memory != nullptr, E_OUTOFMEMORY);
    std::shared_ptr<void> owner(memory, [](void* p) {
        auto* reference = static_cast<AVBufferRef*>(p);
        av_buffer_unref(&reference);
    });
    const int32_t stride = OutputStride(video);
    uint8_t* planes[4] = {memory->data, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    uint32_t rows = height;
    if (stream.output == Output::Nv12) {
        planes[1] = memory->data + static_cast<size_t>(stride) * height;
        strides[1] = stride;
        rows = Nv12Rows(height);
    }
    GUARD_HR(AVCheck(sws_scale(stream.sws.get(), decoded.data, decoded.linesize, 0, decoded.height,
                               planes, strides),
                     "sws_scale"));

    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(MediaBuffer::Wrap(std::move(owner), memory->data, size, size, stride, rows)));
    const int64_t time = FrameTime(stream, decoded);
    int64_t duration = ToHundredNanoseconds(decoded.pkt_duration, stream.av->time_base);
    if (duration <= 0 && video.frameRate.num > 0) {
        duration = av_rescale_q(1, av_inv_q(video.frameRate), kHundredNanoseconds);
    }
    sample->SetSampleTime(time);
    sample->SetSampleDuration(duration);
    stream.nextTime = AddTicks(time, duration);
    delivery->time = time;
    delivery->sample = std::move(sample);
    return S_OK;
}

HRESULT SourceReader::Impl::ConvertAudio(Stream& stream, const AVFrame& decoded, Delivery* delivery)
{
    GUARD_CONDITION(decoded.sample_rate > 0 && decoded.ch_layout.nb_channels > 0, E_UNEXPECTED);
    const auto rate = static_cast<uint32_t>(decoded.sample_rate);
    const auto channels = static_cast<uint32_t>(decoded.ch_layout.nb_channels);
    if (rate != stream.sampleRate || channels != stream.channels) {
        stream.sampleRate = rate;
        stream.channels = channels;
        stream.currentType = MakePcmOutputType(rate, channels);
        delivery->flags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
    }

    const auto sourceFormat = static_cast<AVSampleFormat>(decoded.format);
    if (!stream.swr || stream.swrFormat != sourceFormat || stream.swrRate != decoded.sample_rate ||
        av_channel_layout_compare(&stream.swrLayout, &decoded.ch_layout) != 0) {
        av_channel_layout_uninit(&stream.swrLayout);
        GUARD_HR(AVCheck(av_channel_layout_copy(&stream.swrLayout, &decoded.ch_layout),
                         "av_channel_layout_copy"));
        AVChannelLayout layout {};
        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&layout, decoded.ch_layout.nb_channels);
        } else {
            GUARD_HR(AVCheck(av_channel_layout_copy(&layout, &decoded.ch_layout), "av_channel_layout_copy"));
        }
        SwrContext* created = nullptr;
        const int result = swr_alloc_set_opts2(&created, &layout, AV_SAMPLE_FMT_S16, decoded.sample_rate,
                                               &layout, sourceFormat, decoded.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        stream.swr.reset(created);
        GUARD_HR(AVCheck(result, "swr_alloc_set_opts2"));
        GUARD_HR(AVCheck(swr_init(stream.swr.get()), "swr_init"));
        stream.swrFormat = sourceFormat;
        stream.swrRate = decoded.sample_rate;
    }

    constexpr uint32_t kBytesPerSample = 2;
    const uint32_t blockAlign = channels * kBytesPerSample;
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(decoded.nb_samples) * blockAlign, &buffer));
    uint8_t* data = nullptr;
    GUARD_HR(buffer->Lock(&data, nullptr, nullptr));
    const int converted = swr_convert(stream.swr.get(), &data, decoded.nb_samples,
                                      const_cast<const uint8_t**>(decoded.extended_data),
                                      decoded.nb_samples);
    buffer->Unlock();
    GUARD_HR(AVCheck(converted, "swr_convert"));
    GUARD_HR(buffer->SetCurrentLength(static_cast<uint32_t>(converted) * blockAlign));

    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(buffer)));
    const int64_t time = FrameTime(stream, decoded);
    const int64_t duration = av_rescale(converted, kHundredNanoseconds.den, decoded.sample_rate);
    sample->SetSampleTime(time);
    sample->SetSampleDuration(duration);
    stream.nextTime = AddTicks(time, duration);
    delivery->time = time;
    delivery->sample = std::move(sample);
    return S_OK;
}

// Turns the decoder's new frame into the delivered sample.
HRESULT SourceReader::Impl::Deliver(uint32_t index, Delivery* delivery)
{
    Stream& stream = *streams[index];
    delivery->stream = index;
    const HRESULT hr = stream.output == Output::Pcm ? ConvertAudio(stream, *frame, delivery)
                                                    : ConvertVideo(stream, *frame, delivery);
    av_frame_unref(frame.get());
    return hr;
}

HRESULT SourceReader::Impl::ReadOne(uint32_t index, Delivery* delivery)
{
    Stream& stream = *streams[index];
    delivery->stream = index;
    if (stream.ended) {
        DeliverEnd(index, delivery);
        return S_OK;
    }
    for (;;) {
        if (stream.decoder && stream.output != Output::Native) {
            Decoded decoded = Decoded::Again;
            GUARD_HR(Receive(stream, &decoded));
            if (decoded == Decoded::Frame) {
                return Deliver(index, delivery);
            }
            if (decoded == Decoded::Ended) {
                DeliverEnd(index, delivery);
                return S_OK;
            }
        }
        PendingPacket next;
        bool found = false;
        GUARD_HR(NextPacket(static_cast<int>(index), &next, &found));
        if (stream.output == Output::Native) {
            if (!found) {
                DeliverEnd(index, delivery);
                return S_OK;
            }
            return DeliverPacket(index, *next.packet, delivery);
        }
        if (found) {
            GUARD_HR(SendPacket(stream, next.packet.get()));
        } else if (!stream.flushed) {
            GUARD_HR(SendPacket(stream, nullptr));
        } else {
            // A drained decoder that wants more input has nothing left.
            DeliverEnd(index, delivery);
            return S_OK;
        }
    }
}

HRESULT SourceReader::Impl::ReadAny(Delivery* delivery)
{
    bool anySelected = false;
    for (const auto& stream : streams) {
        anySelected = anySelected || stream->selected;
    }
    GUARD_CONDITION(anySelected, MF_E_INVALIDREQUEST);
    for (;;) {
        // Pictures and sound the decoders already hold come first, in stream order.
        for (uint32_t i = 0; i < streams.size(); ++i) {
            Stream& stream = *streams[i];
            if (!stream.selected || stream.ended || !stream.mayHaveFrames) {
                continue;
            }
            Decoded decoded = Decoded::Again;
            GUARD_HR(Receive(stream, &decoded));
            if (decoded == Decoded::Frame) {
                return Deliver(i, delivery);
            }
            if (decoded == Decoded::Ended) {
                DeliverEnd(i, delivery);
                return S_OK;
            }
        }
        PendingPacket next;
        bool found = false;
        GUARD_HR(NextPacket(-1, &next, &found));
        if (found) {
            Stream& stream = *streams[next.stream];
            if (stream.output == Output::Native) {
                return DeliverPacket(next.stream, *next.packet, delivery);
            }
            GUARD_HR(SendPacket(stream, next.packet.get()));
            continue;
        }
        // The input is used up: drain the decoders, then end each stream in turn.
        bool draining = false;
        for (uint32_t i = 0; i < streams.size(); ++i) {
            Stream& stream = *streams[i];
            if (!stream.selected || stream.ended) {
                continue;
            }
            if (stream.output == Output::Native) {
                DeliverEnd(i, delivery);
                return S_OK;
            }
            if (stream.flushed && !stream.mayHaveFrames) {
                // A drained decoder that wants more input has nothing left.
                DeliverEnd(i, delivery);
                return S_OK;
            }
            if (!stream.flushed) {
                GUARD_HR(SendPacket(stream, nullptr));
            }
            draining = true;
        }
        if (!draining) {
            DeliverEnd(lastEnded, delivery);
            return S_OK;
        }
    }
}

SourceReader::SourceReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SourceReader::~SourceReader() = default;

HRESULT SourceReader::CreateFromURL(const std::string& path, const Attributes* attributes,
                                    std::shared_ptr<SourceReader>* reader)
{
    // The attributes only ask for video processing or a device manager for
    // hardware decoding; decoding here is always in software, so both are met.
    (void)attributes;
    GUARD_CONDITION(reader != nullptr, E_POINTER);
    auto impl = std::make_unique<Impl>();
    GUARD_HR(impl->Open(path));
    reader->reset(new SourceReader(std::move(impl)));
    return S_OK;
}

HRESULT SourceReader::GetNativeMediaType(uint32_t streamIndex, uint32_t typeIndex,
                                         std::shared_ptr<MediaType>* type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    uint32_t index = 0;
    HRESULT hr = impl_->ResolveStream(streamIndex, &index);
    if (FAILED(hr)) {
        return hr;
    }
    if (typeIndex > 0) {
        return MF_E_NO_MORE_TYPES;
    }
    *type = impl_->streams[index]->nativeType->Clone();
    return S_OK;
}

HRESULT SourceReader::GetCurrentMediaType(uint32_t streamIndex, std::shared_ptr<MediaType>* type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    uint32_t index = 0;
    HRESULT hr = impl_->ResolveStream(streamIndex, &index);
    if (FAILED(hr)) {
        return hr;
    }
    const Impl::Stream& stream = *impl_->streams[index];
    *type = (stream.currentType ? stream.currentType : stream.nativeType)->Clone();
    return S_OK;
}

HRESULT SourceReader::SetCurrentMediaType(uint32_t streamIndex, const MediaType& type)
{
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    GUARD_HR(impl_->SetOutput(*impl_->streams[index], type));
    return S_OK;
}

HRESULT SourceReader::SetStreamSelection(uint32_t streamIndex, bool selected)
{
    if (streamIndex == MF_SOURCE_READER_ALL_STREAMS) {
        for (uint32_t i = 0; i < impl_->streams.size(); ++i) {
            impl_->SetSelection(i, selected);
        }
        return S_OK;
    }
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    return impl_->SetSelection(index, selected);
}

HRESULT SourceReader::GetStreamSelection(uint32_t streamIndex, bool* selected)
{
    GUARD_CONDITION(selected != nullptr, E_POINTER);
    uint32_t index = 0;
    HRESULT hr = impl_->ResolveStream(streamIndex, &index);
    if (FAILED(hr)) {
        return hr;
    }
    *selected = impl_->streams[index]->selected;
    return S_OK;
}

HRESULT SourceReader::ReadSample(uint32_t streamIndex, uint32_t controlFlags,
                                 uint32_t* actualStreamIndex, uint32_t* streamFlags,
                                 int64_t* timestamp, std::shared_ptr<MediaSample>* sample)
{
    (void)controlFlags;
    GUARD_CONDITION(streamFlags != nullptr, E_POINTER);
    GUARD_CONDITION(sample != nullptr, E_POINTER);
    Impl::Delivery delivery;
    HRESULT hr = S_OK;
    if (streamIndex == MF_SOURCE_READER_ANY_STREAM) {
        hr = impl_->ReadAny(&delivery);
    } else {
        uint32_t index = 0;
        GUARD_HR(impl_->ResolveStream(streamIndex, &index));
        GUARD_CONDITION(impl_->streams[index]->selected, MF_E_INVALIDREQUEST);
        hr = impl_->ReadOne(index, &delivery);
    }
    if (FAILED(hr)) {
        delivery.flags |= MF_SOURCE_READERF_ERROR;
        delivery.sample.reset();
    }
    if (actualStreamIndex != nullptr) {
        *actualStreamIndex = delivery.stream;
    }
    *streamFlags = delivery.flags;
    if (timestamp != nullptr) {
        *timestamp = delivery.time;
    }
    *sample = std::move(delivery.sample);
    return hr;
}

HRESULT SourceReader::SetCurrentPosition(int64_t position)
{
    GUARD_HR(impl_->Seek(position));
    return S_OK;
}

HRESULT SourceReader::GetPresentationAttribute(uint32_t streamIndex, const GUID& key,
                                               AttributeValue* value)
{
    GUARD_CONDITION(value != nullptr, E_POINTER);
    if (streamIndex != MF_SOURCE_READER_MEDIASOURCE || !(key == MF_PD_DURATION)) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    int64_t duration = impl_->format->duration;
    if (duration == AV_NOPTS_VALUE || duration < 0) {
        // Some containers only know their streams' lengths.
        duration = AV_NOPTS_VALUE;
        for (const auto& stream : impl_->streams) {
            if (stream->av->duration != AV_NOPTS_VALUE) {
                duration = std::max(duration == AV_NOPTS_VALUE ? 0 : duration,
                                    av_rescale_q(stream->av->duration, stream->av->time_base, AV_TIME_BASE_Q));
            }
        }
    }
    if (duration == AV_NOPTS_VALUE) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    *value = static_cast<uint64_t>(av_rescale_q(duration, AV_TIME_BASE_Q, kHundredNanoseconds));
    return S_OK;
}

HRESULT MFCreateSourceReaderFromURL(const std::string& path, const Attributes* attributes,
                                    std::shared_ptr<SourceReader>* reader)
{
    return SourceReader::CreateFromURL(path, attributes, reader);
}
