/*
 * Implements SourceReader on a Demuxer and one ReaderStream per file stream, kept in the same
 * order as the demuxer's. SetCurrentMediaType decides per stream between passing packets through
 * and decoding them. For a sound stream whose rate or channel count is unknown, it may decode one
 * frame ahead and keep it as the stream's held frame. ReadSample sends a request to ReadOne for a
 * single stream or ReadAny for any selected stream. Both pull packets from the demuxer, feed the
 * stream's StreamDecoder and turn frames into samples through the ReaderStream. The single scratch
 * `frame` passes each decoded picture or sound from DecodeNext or Receive to Deliver, which
 * empties it again, and a held frame is always delivered before anything new is decoded.
 */
#include "platform/media/SourceReader.h"

#include "platform/media/Demuxer.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/ReaderStream.h"

#include <vector>

// The facade over the reading pieces: the demuxer hands out packets, and each
// ReaderStream decodes and converts its own. What is left here is the order
// of reads and the end of each stream, and the public interface's argument
// checks (about a third of the file, which keeps it a little over 400 lines).
//
// One thread at a time uses a reader; Interrupt may come from any thread.
// Nothing else in it is shared between threads except the sample memory it
// hands out, which the pools keep alive.
struct SourceReader::Impl {
    // A delivered read.
    struct Delivery {
        // Reported as actualStreamIndex even for an end or a failed read; stays 0 when a failure
        // comes before any stream is chosen.
        uint32_t stream = 0;
        // MF_SOURCE_READERF_* bits, ORed in by MakeSample, DeliverEnd and ReadSample (ERROR).
        uint32_t flags = 0;
        int64_t time = 0;
        // Null for an end of stream and after any failure.
        std::shared_ptr<MediaSample> sample;
    };

    using Decoded = StreamDecoder::Result;

    HRESULT Open(const std::string& path, std::shared_ptr<InterruptFlag> interrupt);
    HRESULT ResolveStream(uint32_t index, uint32_t* resolved) const;
    HRESULT SetOutput(uint32_t index, const MediaType& type);
    HRESULT Seek(int64_t position);

    HRESULT DecodeNext(uint32_t index, bool decode, Decoded* result, AVPacketPtr* packet);
    HRESULT LearnSoundFormat(uint32_t index, uint32_t* rate, uint32_t* channels);
    HRESULT ReadOne(uint32_t index, Delivery* delivery);
    HRESULT ReadAny(Delivery* delivery);
    HRESULT Deliver(uint32_t index, Delivery* delivery);
    HRESULT DeliverHeld(uint32_t index, Delivery* delivery);
    void DeliverEnd(uint32_t index, Delivery* delivery);

    std::string path;
    // Must be set before any other member is used, since all but Open dereference it.
    std::unique_ptr<Demuxer> demuxer; // set once by Open; its Interrupt is thread-safe
    // One per demuxer stream, with the same index, built once by Open.
    std::vector<ReaderStream> streams;
    // Scratch frame shared by every stream: filled by DecodeNext or a decoder's Receive, then
    // emptied by Deliver or moved into a stream's held frame, so it is empty between reads.
    AVFramePtr frame;
    // Stream most recently ended; ReadAny reports its end again once every selected stream has
    // ended, so later reads keep ending.
    uint32_t lastEnded = 0;
};

HRESULT SourceReader::Impl::Open(const std::string& path, std::shared_ptr<InterruptFlag> interrupt)
{
    // An empty path fails before anything is allocated or opened.
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    frame.reset(av_frame_alloc());
    GUARD_CONDITION(frame != nullptr, E_OUTOFMEMORY);
    GUARD_HR(Demuxer::Open(path, &demuxer, std::move(interrupt)));
    this->path = path;
    streams.reserve(demuxer->StreamCount());
    for (uint32_t i = 0; i < demuxer->StreamCount(); ++i) {
        streams.emplace_back(demuxer->Context(), demuxer->Stream(i), demuxer->StartTime());
        // Sound and pictures are read unless deselected; other streams only on request.
        const GUID& major = streams[i].Major();
        demuxer->Select(i, major == MFMediaType_Video || major == MFMediaType_Audio);
    }
    return S_OK;
}

HRESULT SourceReader::Impl::ResolveStream(uint32_t index, uint32_t* resolved) const
{
    // A selector resolves to the first stream in file order of that major type; every other value,
    // ANY_STREAM and MEDIASOURCE included, must be a real index.
    if (index == MF_SOURCE_READER_FIRST_VIDEO_STREAM || index == MF_SOURCE_READER_FIRST_AUDIO_STREAM) {
        const GUID& wanted =
            index == MF_SOURCE_READER_FIRST_VIDEO_STREAM ? MFMediaType_Video : MFMediaType_Audio;
        for (uint32_t i = 0; i < streams.size(); ++i) {
            if (streams[i].Major() == wanted) {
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

HRESULT SourceReader::Impl::SetOutput(uint32_t index, const MediaType& type)
{
    ReaderStream& stream = streams[index];
    GUID major = GUID_NULL;
    GUID subtype = GUID_NULL;
    GUARD_HR(type.GetMajorType(&major));
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    // The output cannot change a stream's kind: a video type on a sound stream fails here.
    GUARD_CONDITION(major == stream.Major(), MF_E_INVALIDMEDIATYPE);
    const bool video =
        major == MFMediaType_Video && (subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_NV12 ||
                                        subtype == MFVideoFormat_I420);
    const bool audio = major == MFMediaType_Audio && subtype == MFAudioFormat_PCM;
    GUID nativeSubtype = GUID_NULL;
    GUARD_HR(stream.NativeType()->GetGUID(MF_MT_SUBTYPE, &nativeSubtype));
    // Only AAC on an AAC stream is passed through, without a decoder; AAC asked of, say, an MP3
    // stream fails as neither video nor audio below.
    if (major == MFMediaType_Audio && subtype == MFAudioFormat_AAC && nativeSubtype == MFAudioFormat_AAC) {
        // AAC as it is: its packets, for a copy that loses nothing.
        stream.SetPacketOutput();
        return S_OK;
    }
    GUARD_CONDITION(video || audio, MF_E_INVALIDMEDIATYPE);
    GUARD_HR(stream.OpenDecoder());
    if (video) {
        uint32_t keepSize = 0;
        // The result is ignored: without the attribute keepSize stays 0 and each picture keeps its
        // own size.
        type.GetUINT32(MF_MT_VIDEO_KEEP_FRAME_SIZE, &keepSize);
        GUARD_HR(stream.SetVideoOutput(subtype, keepSize != 0));
        return S_OK;
    }
    // Taken from the container's parameters first; either may be 0 when the container does not
    // say.
    auto rate = static_cast<uint32_t>(stream.Parameters().sample_rate);
    auto channels = static_cast<uint32_t>(stream.Parameters().ch_layout.nb_channels);
    if ((rate == 0 || channels == 0) && stream.Decoding()) {
        // Learned when the output was set before (choosing the streams does):
        // not looked for again, which would read ahead once more.
        rate = MFGetAttributeUINT32(*stream.CurrentType(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
        channels = MFGetAttributeUINT32(*stream.CurrentType(), MF_MT_AUDIO_NUM_CHANNELS, 0);
    }
    if (rate == 0 || channels == 0) {
        // The container and its first frames did not say (a camcorder's
        // damaged start): the first frame that decodes does.
        GUARD_HR(LearnSoundFormat(index, &rate, &channels));
    }
    // Every decoded sound output reaches this point with a rate and channel count that are both
    // nonzero.
    stream.SetAudioOutput(rate, channels);
    return S_OK;
}

// Seeking to 0 lands on the first packet at or after 0 and so skips what comes
// before it (such as the encoder-delay packet of AAC in MP4, which the first
// sound samples depend on), and a flushed decoder keeps some state of its own.
// Opening the input and the decoders again gives exactly the first read's samples.
HRESULT SourceReader::Impl::Seek(int64_t position)
{
    // Any position at or before 0, negatives included, reopens rather than seeks.
    if (position <= 0) {
        GUARD_HR(demuxer->Rewind());
        for (uint32_t i = 0; i < streams.size(); ++i) {
            GUARD_HR(streams[i].Reopen(demuxer->Context(), demuxer->Stream(i)));
        }
    } else {
        GUARD_HR(demuxer->Seek(position));
    }
    for (ReaderStream& stream : streams) {
        stream.Restart();
    }
    return S_OK;
}

// With `decode`, decodes the stream's next frame into `frame` (Frame), or
// ends it (Ended). Without, the stream's next packet comes back in `packet`
// (Frame), or nothing at the end (Ended).
HRESULT SourceReader::Impl::DecodeNext(uint32_t index, bool decode, Decoded* result, AVPacketPtr* packet)
{
    // Null for a stream without a decoder; it is only used when `decode` is true.
    StreamDecoder* decoder = streams[index].Decoder();
    for (;;) {
        if (decode) {
            // A frame the decoder already holds is taken before another packet is read, so packets
            // are not pulled ahead of need.
            GUARD_HR(decoder->Receive(frame.get(), result));
            if (*result != Decoded::Again) {
                return S_OK;
            }
        }
        uint32_t from = 0;
        bool found = false;
        // Asks for this stream's own next packet; `from` is not needed here.
        GUARD_HR(demuxer->Next(static_cast<int>(index), &from, packet, &found));
        if (!decode) {
            *result = found ? Decoded::Frame : Decoded::Ended;
            return S_OK;
        }
        if (found) {
            GUARD_HR(decoder->Send(packet->get()));
        } else if (!decoder->Flushed()) {
            GUARD_HR(decoder->Send(nullptr));
        } else {
            // A drained decoder that wants more input has nothing left.
            *result = Decoded::Ended;
            return S_OK;
        }
    }
}

HRESULT SourceReader::Impl::LearnSoundFormat(uint32_t index, uint32_t* rate, uint32_t* channels)
{
    ReaderStream& stream = streams[index];
    // A frame already held by an earlier SetOutput answers again, with no second read ahead.
    if (!stream.held) {
        Decoded decoded = Decoded::Again;
        AVPacketPtr packet;
        // The frame decoded here is held, not lost: ReadOne and ReadAny deliver a stream's held
        // frame before decoding more.
        GUARD_HR(DecodeNext(index, true, &decoded, &packet));
        if (decoded != Decoded::Frame) {
            LogMessage("No sound frame of stream %u decodes: its format stays unknown\n", index);
            // Fails the call with MF_E_INVALIDMEDIATYPE after logging; no held frame is left
            // behind.
            GUARD_HR(MF_E_INVALIDMEDIATYPE);
        }
        stream.held.reset(av_frame_alloc());
        GUARD_CONDITION(stream.held != nullptr, E_OUTOFMEMORY);
        // Moving empties the shared frame again for the next decode.
        av_frame_move_ref(stream.held.get(), frame.get());
    }
    // A held frame that decoded without a rate or channel count still fails.
    GUARD_CONDITION(stream.held->sample_rate > 0 && stream.held->ch_layout.nb_channels > 0,
                    MF_E_INVALIDMEDIATYPE);
    *rate = static_cast<uint32_t>(stream.held->sample_rate);
    *channels = static_cast<uint32_t>(stream.held->ch_layout.nb_channels);
    LogMessage("Sound format of stream %u taken from its first decoded frame: %u Hz, %u channels\n", index,
               *rate, *channels);
    return S_OK;
}

void SourceReader::Impl::DeliverEnd(uint32_t index, Delivery* delivery)
{
    // An ended stream answers every later ReadOne with an end at once, and ReadAny skips it.
    streams[index].ended = true;
    lastEnded = index;
    delivery->stream = index;
    // ORed, so flags set earlier in the same read are kept.
    delivery->flags |= MF_SOURCE_READERF_ENDOFSTREAM;
    delivery->sample.reset();
}

// Turns the decoder's new frame into the delivered sample.
HRESULT SourceReader::Impl::Deliver(uint32_t index, Delivery* delivery)
{
    delivery->stream = index;
    // MakeSample fills the flags, time and sample from the shared frame.
    const HRESULT hr = streams[index].MakeSample(*frame, &delivery->flags, &delivery->time, &delivery->sample);
    // Unreferenced even when MakeSample fails, so the shared frame is always empty for the next
    // Receive.
    av_frame_unref(frame.get());
    return hr;
}

HRESULT SourceReader::Impl::DeliverHeld(uint32_t index, Delivery* delivery)
{
    // The held frame goes through the same Deliver path as a freshly decoded one.
    av_frame_move_ref(frame.get(), streams[index].held.get());
    // Frees the now-empty holder, so the stream has no held frame afterwards.
    streams[index].held.reset();
    return Deliver(index, delivery);
}

HRESULT SourceReader::Impl::ReadOne(uint32_t index, Delivery* delivery)
{
    ReaderStream& stream = streams[index];
    // Set first so that an end or a failure still names the stream.
    delivery->stream = index;
    if (stream.ended) {
        DeliverEnd(index, delivery);
        return S_OK;
    }
    if (stream.held) {
        return DeliverHeld(index, delivery);
    }
    Decoded decoded = Decoded::Again;
    AVPacketPtr packet;
    // Whether the stream decodes decides between a frame and the raw packet.
    GUARD_HR(DecodeNext(index, stream.Decoding(), &decoded, &packet));
    if (decoded == Decoded::Ended) {
        DeliverEnd(index, delivery);
        return S_OK;
    }
    if (!stream.Decoding()) {
        // A stream with packet output hands its compressed packet over unchanged.
        return stream.MakePacketSample(*packet, &delivery->time, &delivery->sample);
    }
    return Deliver(index, delivery);
}

HRESULT SourceReader::Impl::ReadAny(Delivery* delivery)
{
    bool anySelected = false;
    for (uint32_t i = 0; i < streams.size(); ++i) {
        anySelected = anySelected || demuxer->Selected(i);
    }
    // With no stream selected there is nothing to read, and the call fails.
    GUARD_CONDITION(anySelected, MF_E_INVALIDREQUEST);
    for (;;) {
        // Pictures and sound the decoders already hold come first, in stream order.
        for (uint32_t i = 0; i < streams.size(); ++i) {
            const ReaderStream& stream = streams[i];
            if (!demuxer->Selected(i) || stream.ended || !stream.Decoding()) {
                continue;
            }
            if (stream.held) {
                return DeliverHeld(i, delivery);
            }
            // False after the decoder last answered EAGAIN with no packet sent since, so asking
            // again would be wasted.
            if (!stream.Decoder()->MayHaveFrames()) {
                continue;
            }
            Decoded decoded = Decoded::Again;
            GUARD_HR(stream.Decoder()->Receive(frame.get(), &decoded));
            if (decoded == Decoded::Frame) {
                return Deliver(i, delivery);
            }
            // A drained decoder that reports its end ends its stream in this read.
            if (decoded == Decoded::Ended) {
                DeliverEnd(i, delivery);
                return S_OK;
            }
        }
        uint32_t index = 0;
        AVPacketPtr packet;
        bool found = false;
        // -1 asks for the next packet of any selected stream; `index` says whose it is.
        GUARD_HR(demuxer->Next(-1, &index, &packet, &found));
        if (found) {
            ReaderStream& stream = streams[index];
            // A packet of a stream with packet output is delivered at once, ahead of any frames
            // still inside decoders.
            if (!stream.Decoding()) {
                delivery->stream = index;
                return stream.MakePacketSample(*packet, &delivery->time, &delivery->sample);
            }
            GUARD_HR(stream.Decoder()->Send(packet.get()));
            // The sent packet may produce a frame: back to the first pass, which delivers frames
            // in stream order.
            continue;
        }
        // The input is used up: drain the decoders, then end each stream in turn.
        bool draining = false;
        // Each read ends at most one stream. Example with two decoding streams A and B: the first
        // pass sends null to both, later reads deliver their last frames, and each stream ends
        // when its Receive reports the end.
        for (uint32_t i = 0; i < streams.size(); ++i) {
            ReaderStream& stream = streams[i];
            if (!demuxer->Selected(i) || stream.ended) {
                continue;
            }
            if (!stream.Decoding() || (stream.Decoder()->Flushed() && !stream.Decoder()->MayHaveFrames())) {
                // Nothing left: a drained decoder that wants more input has none.
                DeliverEnd(i, delivery);
                return S_OK;
            }
            if (!stream.Decoder()->Flushed()) {
                GUARD_HR(stream.Decoder()->Send(nullptr));
            }
            draining = true;
        }
        if (!draining) {
            // Every selected stream has already ended: its end is reported again rather than
            // blocking.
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
    // Video processing and a device manager for hardware decoding are met as
    // asked: decoding here is always in software.
    GUARD_CONDITION(reader != nullptr, E_POINTER);
    std::shared_ptr<void> interrupt;
    if (attributes != nullptr && SUCCEEDED(attributes->GetUnknown(MF_SOURCE_READER_INTERRUPT_FLAG, &interrupt))) {
        // A flag attribute that is present but null is rejected; without the attribute no
        // interrupt flag is passed on.
        GUARD_CONDITION(interrupt != nullptr, E_INVALIDARG);
    }
    auto impl = std::make_unique<Impl>();
    GUARD_HR(impl->Open(path, std::static_pointer_cast<InterruptFlag>(interrupt)));
    // `reader` is set only on success, so a failed open leaves it untouched.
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
    // Each stream has exactly one native type, at index 0.
    if (typeIndex > 0) {
        return MF_E_NO_MORE_TYPES;
    }
    *type = impl_->streams[index].NativeType()->Clone();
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
    *type = impl_->streams[index].CurrentType()->Clone();
    return S_OK;
}

HRESULT SourceReader::SetCurrentMediaType(uint32_t streamIndex, const MediaType& type)
{
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    GUARD_HR(impl_->SetOutput(index, type));
    return S_OK;
}

HRESULT SourceReader::SetVideoViewSize(uint32_t streamIndex, uint32_t width, uint32_t height)
{
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    ReaderStream& stream = impl_->streams[index];
    GUARD_CONDITION(stream.Major() == MFMediaType_Video, MF_E_INVALIDMEDIATYPE);
    stream.SetViewSize(width, height);
    return S_OK;
}

HRESULT SourceReader::GetPictureType(uint32_t streamIndex, std::shared_ptr<MediaType>* type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    *type = impl_->streams[index].PictureType()->Clone();
    return S_OK;
}

HRESULT SourceReader::SetDecodeSkipping(uint32_t streamIndex, DecodeSkipping skipping)
{
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    StreamDecoder* decoder = impl_->streams[index].Decoder();
    // A stream without a decoder has nothing to skip, so the call fails.
    GUARD_CONDITION(decoder != nullptr, MF_E_INVALIDREQUEST);
    decoder->SetSkipping(skipping);
    return S_OK;
}

HRESULT SourceReader::SetStreamSelection(uint32_t streamIndex, bool selected)
{
    // ALL_STREAMS has the same value as ANY_STREAM and is handled before ResolveStream, which
    // would reject it.
    if (streamIndex == MF_SOURCE_READER_ALL_STREAMS) {
        for (uint32_t i = 0; i < impl_->streams.size(); ++i) {
            impl_->demuxer->Select(i, selected);
        }
        return S_OK;
    }
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    impl_->demuxer->Select(index, selected);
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
    // Once interrupted, every read fails before touching the file, with the ERROR flag and no
    // sample.
    if (impl_->demuxer->Interrupted()) {
        hr = E_ABORT;
    } else if (streamIndex == MF_SOURCE_READER_ANY_STREAM) {
        hr = impl_->ReadAny(&delivery);
    } else {
        uint32_t index = 0;
        // Resolve and selection failures return at once without writing any output.
        GUARD_HR(impl_->ResolveStream(streamIndex, &index));
        GUARD_CONDITION(impl_->demuxer->Selected(index), MF_E_INVALIDREQUEST);
        hr = impl_->ReadOne(index, &delivery);
    }
    // A failed read still fills the outputs: ERROR is added to whatever flags were set, and no
    // sample is given.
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
    // Only raises the demuxer's interrupt, which other threads may do too.
    impl_->demuxer->Interrupt();
}

HRESULT SourceReader::SetCurrentPosition(int64_t position)
{
    GUARD_HR(impl_->Seek(position));
    return S_OK;
}

HRESULT SourceReader::GetTags(uint32_t streamIndex, MovieTags* tags)
{
    GUARD_CONDITION(tags != nullptr, E_POINTER);
    // MEDIASOURCE gives the container's tags; any other value must resolve to a stream.
    if (streamIndex == MF_SOURCE_READER_MEDIASOURCE) {
        *tags = KeptTags(impl_->demuxer->Context()->metadata);
        return S_OK;
    }
    uint32_t index = 0;
    GUARD_HR(impl_->ResolveStream(streamIndex, &index));
    *tags = KeptTags(impl_->demuxer->Stream(index)->metadata);
    return S_OK;
}

uint64_t SourceReader::GetDroppedPacketCount() const
{
    return impl_->demuxer->DroppedPackets();
}

HRESULT SourceReader::GetPresentationAttribute(uint32_t streamIndex, const GUID& key,
                                               AttributeValue* value)
{
    GUARD_CONDITION(value != nullptr, E_POINTER);
    // Only the duration of the media source is answered; every other key or stream is reported as
    // not found.
    if (streamIndex != MF_SOURCE_READER_MEDIASOURCE || !(key == MF_PD_DURATION)) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    const int64_t duration = impl_->demuxer->Duration();
    // A negative duration means the demuxer does not know it, which is reported as not found.
    if (duration < 0) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    *value = static_cast<uint64_t>(duration);
    return S_OK;
}

HRESULT MFCreateSourceReaderFromURL(const std::string& path, const Attributes* attributes,
                                    std::shared_ptr<SourceReader>* reader)
{
    return SourceReader::CreateFromURL(path, attributes, reader);
}
