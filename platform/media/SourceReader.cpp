#include "platform/media/SourceReader.h"

#include "platform/media/AudioConverter.h"
#include "platform/media/Demuxer.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/StreamDecoder.h"
#include "platform/media/StreamTypes.h"
#include "platform/media/VideoConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The facade over the reading pieces: the demuxer hands out packets, one
// decoder per stream turns them into frames, and a converter per stream makes
// the requested output. What is left here is the order of reads, the end of
// each stream, and sample times.
//
// One thread at a time uses a reader; Interrupt may come from any thread.
// Nothing else in it is shared between threads except the sample memory it
// hands out, which the pools keep alive.
struct SourceReader::Impl {
    // What the reader keeps of one stream.
    struct Stream {
        GUID major = GUID_NULL;
        std::shared_ptr<MediaType> nativeType;
        std::shared_ptr<MediaType> currentType; // null until an output type is set
        std::unique_ptr<StreamDecoder> decoder; // set with an output type
        std::unique_ptr<VideoConverter> video;  // set with a video output type
        std::unique_ptr<AudioConverter> audio;  // set with a sound output type
        bool ended = false;                     // end of stream was delivered
        int64_t nextTime = AV_NOPTS_VALUE;      // 100-ns, for frames without a time stamp

        bool Decoding() const { return video || audio; }
    };

    // A delivered read.
    struct Delivery {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        std::shared_ptr<MediaSample> sample;
    };

    using Decoded = StreamDecoder::Result;

    HRESULT Open(const std::string& path);
    HRESULT Rewind();
    HRESULT ResolveStream(uint32_t index, uint32_t* resolved) const;
    HRESULT SetOutput(uint32_t index, const MediaType& type);
    void SetSelection(uint32_t index, bool selected);
    HRESULT Seek(int64_t position);

    HRESULT ReadOne(uint32_t index, Delivery* delivery);
    HRESULT ReadAny(Delivery* delivery);
    HRESULT Receive(uint32_t index, Decoded* result);
    HRESULT Deliver(uint32_t index, Delivery* delivery);
    HRESULT DeliverPacket(uint32_t index, const AVPacket& packet, Delivery* delivery);
    void DeliverEnd(uint32_t index, Delivery* delivery);
    HRESULT ConvertVideo(uint32_t index, Delivery* delivery);
    HRESULT ConvertAudio(uint32_t index, Delivery* delivery);
    int64_t FrameTime(const Stream& stream, uint32_t index) const;
    int64_t ToTicks(int64_t timestamp, uint32_t index) const
    {
        return av_rescale_q(timestamp, demuxer->Stream(index)->time_base, kTickTimeBase);
    }

    std::string path;
    std::unique_ptr<Demuxer> demuxer; // set once by Open; its Interrupt is thread-safe
    std::vector<Stream> streams;
    int64_t startTime = 0; // 100-ns; sample times count from the movie's start
    AVFramePtr frame;
    uint32_t lastEnded = 0;
};

HRESULT SourceReader::Impl::Open(const std::string& path)
{
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    frame.reset(av_frame_alloc());
    GUARD_CONDITION(frame != nullptr, E_OUTOFMEMORY);
    GUARD_HR(Demuxer::Open(path, &demuxer));
    this->path = path;
    startTime = demuxer->StartTime();
    streams.resize(demuxer->StreamCount());
    for (uint32_t i = 0; i < streams.size(); ++i) {
        Stream& stream = streams[i];
        stream.nativeType = MakeNativeType(demuxer->Context(), demuxer->Stream(i));
        stream.nativeType->GetMajorType(&stream.major);
        // Sound and pictures are read unless deselected; other streams only on request.
        SetSelection(i, stream.major == MFMediaType_Video || stream.major == MFMediaType_Audio);
    }
    return S_OK;
}

HRESULT SourceReader::Impl::ResolveStream(uint32_t index, uint32_t* resolved) const
{
    if (index == MF_SOURCE_READER_FIRST_VIDEO_STREAM || index == MF_SOURCE_READER_FIRST_AUDIO_STREAM) {
        const GUID& wanted =
            index == MF_SOURCE_READER_FIRST_VIDEO_STREAM ? MFMediaType_Video : MFMediaType_Audio;
        for (uint32_t i = 0; i < streams.size(); ++i) {
            if (streams[i].major == wanted) {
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

void SourceReader::Impl::SetSelection(uint32_t index, bool selected)
{
    demuxer->Select(index, selected);
}

HRESULT SourceReader::Impl::SetOutput(uint32_t index, const MediaType& type)
{
    Stream& stream = streams[index];
    GUID major = GUID_NULL;
    GUID subtype = GUID_NULL;
    GUARD_HR(type.GetMajorType(&major));
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_CONDITION(major == stream.major, MF_E_INVALIDMEDIATYPE);
    const bool video =
        major == MFMediaType_Video && (subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_NV12);
    const bool audio = major == MFMediaType_Audio && subtype == MFAudioFormat_PCM;
    GUARD_CONDITION(video || audio, MF_E_INVALIDMEDIATYPE);
    AVStream* av = demuxer->Stream(index);
    if (!stream.decoder) {
        GUARD_HR(StreamDecoder::Create(*av, &stream.decoder));
    }

    const AVCodecParameters& par = *av->codecpar;
    if (audio) {
        const auto rate = static_cast<uint32_t>(par.sample_rate);
        const auto channels = static_cast<uint32_t>(par.ch_layout.nb_channels);
        stream.video.reset();
        stream.audio = std::make_unique<AudioConverter>(rate, channels);
        stream.currentType = MakePcmOutputType(rate, channels);
        return S_OK;
    }
    VideoOutputFormat format;
    format.subtype = subtype;
    format.width = static_cast<uint32_t>(par.width);
    format.height = static_cast<uint32_t>(par.height);
    format.pixelAspect = av_guess_sample_aspect_ratio(demuxer->Context(), av, nullptr);
    if (format.pixelAspect.num <= 0 || format.pixelAspect.den <= 0) {
        format.pixelAspect = AVRational {1, 1};
    }
    format.frameRate = av_guess_frame_rate(demuxer->Context(), av, nullptr);
    if (format.frameRate.num <= 0 || format.frameRate.den <= 0) {
        // The container tells no rate; the output type always carries one, and
        // sample times still come from the file.
        constexpr AVRational kAssumedFrameRate = {30, 1};
        format.frameRate = kAssumedFrameRate;
    }
    format.colour = ChooseYuvColour(CheckedEnum(par.color_space, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED),
                                    CheckedEnum(par.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED),
                                    static_cast<AVPixelFormat>(par.format), par.height);
    std::shared_ptr<MediaType> current;
    GUARD_HR(MakeVideoOutputType(format, &current));
    stream.audio.reset();
    stream.video = std::make_unique<VideoConverter>(format);
    stream.currentType = std::move(current);
    return S_OK;
}

// Seeking to 0 lands on the first packet at or after 0 and so skips what comes
// before it (such as the encoder-delay packet of AAC in MP4, which the first
// sound samples depend on), and a flushed decoder keeps some state of its own.
// Opening the input and the decoders again gives exactly the first read's samples.
HRESULT SourceReader::Impl::Rewind()
{
    GUARD_HR(demuxer->Rewind());
    for (uint32_t i = 0; i < streams.size(); ++i) {
        if (streams[i].decoder) {
            streams[i].decoder.reset();
            GUARD_HR(StreamDecoder::Create(*demuxer->Stream(i), &streams[i].decoder));
        }
    }
    return S_OK;
}

HRESULT SourceReader::Impl::Seek(int64_t position)
{
    if (position <= 0) {
        GUARD_HR(Rewind());
    } else {
        GUARD_HR(demuxer->Seek(position));
    }
    for (Stream& stream : streams) {
        if (stream.decoder) {
            stream.decoder->Flush();
        }
        if (stream.audio) {
            stream.audio->Reset();
        }
        stream.ended = false;
        stream.nextTime = AV_NOPTS_VALUE;
    }
    return S_OK;
}

HRESULT SourceReader::Impl::Receive(uint32_t index, Decoded* result)
{
    return streams[index].decoder->Receive(frame.get(), result);
}

void SourceReader::Impl::DeliverEnd(uint32_t index, Delivery* delivery)
{
    streams[index].ended = true;
    lastEnded = index;
    delivery->stream = index;
    delivery->flags |= MF_SOURCE_READERF_ENDOFSTREAM;
    delivery->sample.reset();
}

HRESULT SourceReader::Impl::DeliverPacket(uint32_t index, const AVPacket& packet, Delivery* delivery)
{
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(packet.size), &buffer));
    {
        ScopedBufferLock lock(*buffer);
        GUARD_HR(lock.Result());
        std::memcpy(lock.Data(), packet.data, static_cast<size_t>(packet.size));
    }
    GUARD_HR(buffer->SetCurrentLength(static_cast<uint32_t>(packet.size)));
    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(buffer)));
    const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    const int64_t time = stamp != AV_NOPTS_VALUE ? ToTicks(stamp, index) - startTime : 0;
    sample->SetSampleTime(time);
    sample->SetSampleDuration(ToTicks(packet.duration, index));
    delivery->stream = index;
    delivery->time = time;
    delivery->sample = std::move(sample);
    return S_OK;
}

int64_t SourceReader::Impl::FrameTime(const Stream& stream, uint32_t index) const
{
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        stamp = frame->pts;
    }
    if (stamp != AV_NOPTS_VALUE) {
        return ToTicks(stamp, index) - startTime;
    }
    return stream.nextTime != AV_NOPTS_VALUE ? stream.nextTime : 0;
}

HRESULT SourceReader::Impl::ConvertVideo(uint32_t index, Delivery* delivery)
{
    Stream& stream = streams[index];
    std::shared_ptr<MediaBuffer> buffer;
    bool changed = false;
    GUARD_HR(stream.video->Convert(*frame, &buffer, &changed));
    const VideoOutputFormat& format = stream.video->Format();
    if (changed) {
        // The current type follows the pictures: a new size or colour is
        // reported with the first sample that has it.
        GUARD_HR(MakeVideoOutputType(format, &stream.currentType));
        delivery->flags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
    }
    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(buffer)));
    const int64_t time = FrameTime(stream, index);
    int64_t duration = ToTicks(frame->pkt_duration, index);
    if (duration <= 0 && format.frameRate.num > 0) {
        duration = av_rescale_q(1, av_inv_q(format.frameRate), kTickTimeBase);
    }
    sample->SetSampleTime(time);
    sample->SetSampleDuration(duration);
    stream.nextTime = time + duration;
    delivery->time = time;
    delivery->sample = std::move(sample);
    return S_OK;
}

HRESULT SourceReader::Impl::ConvertAudio(uint32_t index, Delivery* delivery)
{
    Stream& stream = streams[index];
    std::shared_ptr<MediaBuffer> buffer;
    uint32_t samples = 0;
    bool changed = false;
    GUARD_HR(stream.audio->Convert(*frame, &buffer, &samples, &changed));
    if (changed) {
        stream.currentType = MakePcmOutputType(stream.audio->SampleRate(), stream.audio->Channels());
        delivery->flags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
    }
    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(buffer)));
    const int64_t time = FrameTime(stream, index);
    const int64_t duration = av_rescale(samples, kTicksPerSecond, stream.audio->SampleRate());
    sample->SetSampleTime(time);
    sample->SetSampleDuration(duration);
    stream.nextTime = time + duration;
    delivery->time = time;
    delivery->sample = std::move(sample);
    return S_OK;
}

// Turns the decoder's new frame into the delivered sample.
HRESULT SourceReader::Impl::Deliver(uint32_t index, Delivery* delivery)
{
    delivery->stream = index;
    const HRESULT hr = streams[index].audio ? ConvertAudio(index, delivery) : ConvertVideo(index, delivery);
    av_frame_unref(frame.get());
    return hr;
}

HRESULT SourceReader::Impl::ReadOne(uint32_t index, Delivery* delivery)
{
    Stream& stream = streams[index];
    delivery->stream = index;
    if (stream.ended) {
        DeliverEnd(index, delivery);
        return S_OK;
    }
    for (;;) {
        if (stream.Decoding()) {
            Decoded decoded = Decoded::Again;
            GUARD_HR(Receive(index, &decoded));
            if (decoded == Decoded::Frame) {
                return Deliver(index, delivery);
            }
            if (decoded == Decoded::Ended) {
                DeliverEnd(index, delivery);
                return S_OK;
            }
        }
        uint32_t from = 0;
        AVPacketPtr packet;
        bool found = false;
        GUARD_HR(demuxer->Next(static_cast<int>(index), &from, &packet, &found));
        if (!stream.Decoding()) {
            if (!found) {
                DeliverEnd(index, delivery);
                return S_OK;
            }
            return DeliverPacket(index, *packet, delivery);
        }
        if (found) {
            GUARD_HR(stream.decoder->Send(packet.get()));
        } else if (!stream.decoder->Flushed()) {
            GUARD_HR(stream.decoder->Send(nullptr));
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
    for (uint32_t i = 0; i < streams.size(); ++i) {
        anySelected = anySelected || demuxer->Selected(i);
    }
    GUARD_CONDITION(anySelected, MF_E_INVALIDREQUEST);
    for (;;) {
        // Pictures and sound the decoders already hold come first, in stream order.
        for (uint32_t i = 0; i < streams.size(); ++i) {
            const Stream& stream = streams[i];
            if (!demuxer->Selected(i) || stream.ended || !stream.Decoding() ||
                !stream.decoder->MayHaveFrames()) {
                continue;
            }
            Decoded decoded = Decoded::Again;
            GUARD_HR(Receive(i, &decoded));
            if (decoded == Decoded::Frame) {
                return Deliver(i, delivery);
            }
            if (decoded == Decoded::Ended) {
                DeliverEnd(i, delivery);
                return S_OK;
            }
        }
        uint32_t index = 0;
        AVPacketPtr packet;
        bool found = false;
        GUARD_HR(demuxer->Next(-1, &index, &packet, &found));
        if (found) {
            Stream& stream = streams[index];
            if (!stream.Decoding()) {
                return DeliverPacket(index, *packet, delivery);
            }
            GUARD_HR(stream.decoder->Send(packet.get()));
            continue;
        }
        // The input is used up: drain the decoders, then end each stream in turn.
        bool draining = false;
        for (uint32_t i = 0; i < streams.size(); ++i) {
            Stream& stream = streams[i];
            if (!demuxer->Selected(i) || stream.ended) {
                continue;
            }
            if (!stream.Decoding()) {
                DeliverEnd(i, delivery);
                return S_OK;
            }
            if (stream.decoder->Flushed() && !stream.decoder->MayHaveFrames()) {
                // A drained decoder that wants more input has nothing left.
                DeliverEnd(i, delivery);
                return S_OK;
            }
            if (!stream.decoder->Flushed()) {
                GUARD_HR(stream.decoder->Send(nullptr));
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
    *type = impl_->streams[index].nativeType->Clone();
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
    const Impl::Stream& stream = impl_->streams[index];
    *type = (stream.currentType ? stream.currentType : stream.nativeType)->Clone();
    return S_OK;
}

HRESULT SourceReader::SetCurrentMediaType(uint32_t streamIndex, const MediaType& type)
{
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    GUARD_HR(impl_->SetOutput(index, type));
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
    impl_->SetSelection(index, selected);
    return S_OK;
}

HRESULT SourceReader::GetStreamSelection(uint32_t streamIndex, bool* selected)
{
    GUARD_CONDITION(selected != nullptr, E_POINTER);
    uint32_t index = 0;
    HRESULT hr = impl_->ResolveStream(streamIndex, &index);
    if (FAILED(hr)) {
        return hr;
    }
    *selected = impl_->demuxer->Selected(index);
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
    if (impl_->demuxer->Interrupted()) {
        hr = E_ABORT;
    } else if (streamIndex == MF_SOURCE_READER_ANY_STREAM) {
        hr = impl_->ReadAny(&delivery);
    } else {
        uint32_t index = 0;
        GUARD_HR(impl_->ResolveStream(streamIndex, &index));
        GUARD_CONDITION(impl_->demuxer->Selected(index), MF_E_INVALIDREQUEST);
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

void SourceReader::Interrupt()
{
    LogMessage("Reader of %s interrupted\n", impl_->path.c_str());
    impl_->demuxer->Interrupt();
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
    const AVFormatContext& format = *impl_->demuxer->Context();
    int64_t duration = format.duration;
    if (duration == AV_NOPTS_VALUE || duration < 0) {
        // Some containers only know their streams' lengths.
        duration = AV_NOPTS_VALUE;
        for (uint32_t i = 0; i < format.nb_streams; ++i) {
            const AVStream& stream = *format.streams[i];
            if (stream.duration != AV_NOPTS_VALUE) {
                duration = std::max(duration == AV_NOPTS_VALUE ? 0 : duration,
                                    av_rescale_q(stream.duration, stream.time_base, AV_TIME_BASE_Q));
            }
        }
    }
    if (duration == AV_NOPTS_VALUE) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    *value = static_cast<uint64_t>(av_rescale_q(duration, AV_TIME_BASE_Q, kTickTimeBase));
    return S_OK;
}

HRESULT MFCreateSourceReaderFromURL(const std::string& path, const Attributes* attributes,
                                    std::shared_ptr<SourceReader>* reader)
{
    return SourceReader::CreateFromURL(path, attributes, reader);
}
