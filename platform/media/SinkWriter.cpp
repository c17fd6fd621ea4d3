/*
 * Writes H.264 and AAC streams into MP4 through a Muxer over an OutputFile. Streams are declared
 * by their output types, and each stream's input type then picks its writer: an encoder-backed
 * video writer, a copier for AAC packets, or an encoder-backed writer from PCM to AAC. The call
 * order is create, add streams, give every stream an input type, optionally tag, BeginWriting to
 * write the header, WriteSample, and Finalize. Finalize drains the encoders, writes the trailer
 * and commits the file. The writing, finalized and failed flags refuse calls out of order, and the
 * interrupt flag is shared with the OutputFile.
 */
#include "platform/media/SinkWriter.h"

#include "platform/media/AudioPacketWriter.h"
#include "platform/media/AudioStreamWriter.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/Muxer.h"
#include "platform/media/OutputFile.h"
#include "platform/media/VideoStreamWriter.h"

#include <vector>

namespace {
// The encoder a process-local registration offers for the pair of subtypes,
// else the library's first match.
HRESULT ChooseEncoder(const GUID& category, const GUID& majorType, const GUID& inputSubtype,
                      const GUID& outputSubtype, std::shared_ptr<Encoder>* encoder)
{
    const MFT_REGISTER_TYPE_INFO input = {majorType, inputSubtype};
    const MFT_REGISTER_TYPE_INFO output = {majorType, outputSubtype};
    // A factory registered in this process takes precedence over any encoder the library lists.
    if (auto factory = EncoderRegistry::Instance().FindLocal(category, &input, &output)) {
        GUARD_HR(factory->CreateInstance(encoder));
        // The factory's encoder must exist and carry a codec.
        GUARD_CONDITION(*encoder != nullptr && (*encoder)->GetCodec() != nullptr, E_UNEXPECTED);
        return S_OK;
    }
    std::vector<const AVCodec*> encoders;
    // Lists synchronous encoders in sorted order; the first one is used.
    GUARD_HR(MFTEnumEx(category, MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER, &input,
                       &output, &encoders));
    GUARD_CONDITION(!encoders.empty(), MF_E_TOPO_CODEC_NOT_FOUND);
    *encoder = std::make_shared<Encoder>(encoders.front());
    return S_OK;
}
} // namespace

struct SinkWriter::Impl {
    struct Stream {
        bool video = false;
        MediaType outputType;
        uint32_t muxerIndex = 0; // the muxer's stream, once the input type made it
        // Exactly one is set once the stream has its input type.
        std::unique_ptr<VideoStreamWriter> videoWriter;
        std::unique_ptr<AudioStreamWriter> audioWriter;
        std::unique_ptr<AudioPacketWriter> audioCopier;
        // The test used for "input type set" by SetInputMediaType, SetStreamTags and BeginWriting.
        bool HasInputType() const { return videoWriter || audioWriter || audioCopier; }
    };

    HRESULT SetInput(Stream& s, const MediaType& inputType);
    // A cancel ends the finishing between its steps, not only at the next write.
    HRESULT CheckInterrupt(const char* step) const
    {
        // With no flag supplied, nothing can cancel.
        if (interrupt && interrupt->Raised()) {
            LogMessage("Cancelled while %s: the output is left as it was\n", step);
            return E_ABORT;
        }
        return S_OK;
    }

    // Declared first, destroyed last: the muxer closes its file before the
    // unfinished temporary file is removed.
    std::unique_ptr<OutputFile> file;
    std::unique_ptr<Muxer> muxer;
    std::vector<Stream> streams;
    std::shared_ptr<InterruptFlag> interrupt; // may be null
    // Set by BeginWriting once the header is written; WriteSample and Finalize need it.
    bool writing = false;
    bool finalized = false;
    // Set by any failed write and for the whole of Finalize. While it is set, writes and a second
    // Finalize are refused.
    bool failed = false;
};

HRESULT SinkWriter::CreateFromURL(const std::string& path, const Attributes* attributes,
                                  std::shared_ptr<SinkWriter>* writer)
{
    GUARD_CONDITION(writer != nullptr, E_POINTER);
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    // Without the container attribute MP4 is assumed; any other container gives E_INVALIDARG.
    if (attributes != nullptr) {
        GUID container = MFTranscodeContainerType_MPEG4;
        if (SUCCEEDED(attributes->GetGUID(MF_TRANSCODE_CONTAINERTYPE, &container))) {
            GUARD_CONDITION(container == MFTranscodeContainerType_MPEG4, E_INVALIDARG);
        }
    }
    auto impl = std::make_unique<Impl>();
    std::shared_ptr<InterruptFlag> interrupt;
    if (attributes != nullptr) {
        std::shared_ptr<void> flag;
        // If the attribute is absent, the writer cannot be cancelled.
        if (SUCCEEDED(attributes->GetUnknown(MF_SINK_WRITER_INTERRUPT_FLAG, &flag))) {
            interrupt = std::static_pointer_cast<InterruptFlag>(flag);
        }
    }
    // The impl and the OutputFile hold the same flag.
    impl->interrupt = interrupt;
    GUARD_HR(OutputFile::Create(path, std::move(interrupt), &impl->file));
    GUARD_HR(Muxer::Create(impl->file->Io(), &impl->muxer));
    // *writer is set only after both the file and the muxer are made; an earlier failure leaves it
    // unchanged.
    writer->reset(new SinkWriter(std::move(impl)));
    return S_OK;
}

SinkWriter::SinkWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SinkWriter::~SinkWriter() = default;

HRESULT SinkWriter::AddStream(const MediaType& outputType, uint32_t* streamIndex)
{
    GUARD_CONDITION(streamIndex != nullptr, E_POINTER);
    GUARD_CONDITION(!impl_->writing, MF_E_INVALIDREQUEST);
    GUID major = GUID_NULL;
    GUID subtype = GUID_NULL;
    GUARD_HR(outputType.GetGUID(MF_MT_MAJOR_TYPE, &major));
    GUARD_HR(outputType.GetGUID(MF_MT_SUBTYPE, &subtype));
    // Only H.264 video or AAC audio can be written.
    const bool video = major == MFMediaType_Video && subtype == MFVideoFormat_H264;
    const bool audio = major == MFMediaType_Audio && subtype == MFAudioFormat_AAC;
    GUARD_CONDITION(video || audio, MF_E_INVALIDMEDIATYPE);
    Impl::Stream stream;
    stream.video = video;
    stream.outputType = outputType;
    impl_->streams.push_back(std::move(stream));
    *streamIndex = static_cast<uint32_t>(impl_->streams.size() - 1);
    return S_OK;
}

HRESULT SinkWriter::Impl::SetInput(Stream& s, const MediaType& inputType)
{
    GUID subtype = GUID_NULL;
    GUARD_HR(inputType.GetGUID(MF_MT_SUBTYPE, &subtype));
    std::shared_ptr<Encoder> encoder;
    // This is the count before Open, which is the index the next stream added to the muxer
    // receives. It is set even if Open fails, in which case no writer is kept and the stream can
    // be given an input type again.
    s.muxerIndex = muxer->StreamCount();
    if (s.video) {
        // Video is encoded from RGB32 or I420 only.
        GUARD_CONDITION(subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_I420,
                        MF_E_INVALIDMEDIATYPE);
        GUARD_HR(ChooseEncoder(MFT_CATEGORY_VIDEO_ENCODER, MFMediaType_Video, subtype,
                               MFVideoFormat_H264, &encoder));
        auto created = std::make_unique<VideoStreamWriter>();
        // The writer is kept only after Open succeeds, so HasInputType stays false on failure.
        GUARD_HR(created->Open(s.outputType, inputType, *encoder, muxer.get()));
        s.videoWriter = std::move(created);
    } else if (subtype == MFAudioFormat_AAC) {
        // Already AAC: the packets are copied as they are.
        auto created = std::make_unique<AudioPacketWriter>();
        GUARD_HR(created->Open(s.outputType, inputType, muxer.get()));
        s.audioCopier = std::move(created);
    } else {
        GUARD_CONDITION(subtype == MFAudioFormat_PCM, MF_E_INVALIDMEDIATYPE);
        GUARD_HR(ChooseEncoder(MFT_CATEGORY_AUDIO_ENCODER, MFMediaType_Audio, subtype,
                               MFAudioFormat_AAC, &encoder));
        auto created = std::make_unique<AudioStreamWriter>();
        GUARD_HR(created->Open(s.outputType, inputType, *encoder, muxer.get()));
        s.audioWriter = std::move(created);
    }
    return S_OK;
}

HRESULT SinkWriter::SetInputMediaType(uint32_t streamIndex, const MediaType& inputType,
                                      const Attributes* /*encodingParameters*/)
{
    GUARD_CONDITION(streamIndex < impl_->streams.size(), MF_E_INVALIDSTREAMNUMBER);
    GUARD_CONDITION(!impl_->writing, MF_E_INVALIDREQUEST);
    Impl::Stream& s = impl_->streams[streamIndex];
    // Each stream takes an input type once.
    GUARD_CONDITION(!s.HasInputType(), MF_E_INVALIDREQUEST);
    GUID major = GUID_NULL;
    GUARD_HR(inputType.GetGUID(MF_MT_MAJOR_TYPE, &major));
    // The input's major type must match the kind the stream was added as.
    GUARD_CONDITION(major == (s.video ? MFMediaType_Video : MFMediaType_Audio), MF_E_INVALIDMEDIATYPE);
    GUARD_HR(impl_->SetInput(s, inputType));
    return S_OK;
}

HRESULT SinkWriter::SetContainerTags(const MovieTags& tags)
{
    GUARD_CONDITION(!impl_->writing, MF_E_INVALIDREQUEST);
    GUARD_HR(impl_->muxer->SetContainerTags(tags));
    return S_OK;
}

HRESULT SinkWriter::SetStreamTags(uint32_t streamIndex, const MovieTags& tags)
{
    GUARD_CONDITION(streamIndex < impl_->streams.size(), MF_E_INVALIDSTREAMNUMBER);
    GUARD_CONDITION(!impl_->writing, MF_E_INVALIDREQUEST);
    const Impl::Stream& s = impl_->streams[streamIndex];
    // The muxer stream exists only once the input type has made it.
    GUARD_CONDITION(s.HasInputType(), MF_E_TRANSFORM_TYPE_NOT_SET);
    GUARD_HR(impl_->muxer->SetStreamTags(s.muxerIndex, tags));
    return S_OK;
}

HRESULT SinkWriter::BeginWriting()
{
    GUARD_CONDITION(!impl_->writing && !impl_->failed, MF_E_INVALIDREQUEST);
    GUARD_CONDITION(!impl_->streams.empty(), MF_E_INVALIDREQUEST);
    for (const auto& s : impl_->streams) {
        // Every stream needs its writer before the header is written.
        GUARD_CONDITION(s.HasInputType(), MF_E_TRANSFORM_TYPE_NOT_SET);
    }
    GUARD_HR(impl_->muxer->WriteHeader());
    // Set only after the header is written, so a failed header leaves stream setup still allowed.
    impl_->writing = true;
    return S_OK;
}

HRESULT SinkWriter::WriteSample(uint32_t streamIndex, const MediaSample& sample)
{
    GUARD_CONDITION(streamIndex < impl_->streams.size(), MF_E_INVALIDSTREAMNUMBER);
    GUARD_CONDITION(impl_->writing && !impl_->finalized && !impl_->failed, MF_E_INVALIDREQUEST);
    Impl::Stream& s = impl_->streams[streamIndex];
    // BeginWriting ensured that each stream has exactly one writer, so the audio stream without a
    // copier has an encoder-backed writer.
    const HRESULT hr = s.video          ? s.videoWriter->Write(sample)
                       : s.audioCopier ? s.audioCopier->Write(sample)
                                       : s.audioWriter->Write(sample);
    if (FAILED(hr)) {
        // One failed write stops the whole file from taking further writes and from being
        // finalized.
        impl_->failed = true;
    }
    return hr;
}

HRESULT SinkWriter::Finalize()
{
    GUARD_CONDITION(impl_->writing && !impl_->finalized && !impl_->failed, MF_E_INVALIDREQUEST);
    // Whatever happens below, this writer is done; a failure leaves it for removal.
    impl_->failed = true;
    for (const auto& s : impl_->streams) {
        // Copied AAC packets have no encoder buffering to drain.
        if (!s.audioCopier) {
            // Checked before each encoder's drain, so a cancel can stop between streams.
            GUARD_HR(impl_->CheckInterrupt("draining the encoders"));
            GUARD_HR(s.video ? s.videoWriter->Finish() : s.audioWriter->Finish());
        }
    }
    GUARD_HR(impl_->CheckInterrupt("writing the trailer"));
    // Drained packets reach the muxer before its trailer, and only then is the file committed; a
    // cancel or failure before Commit leaves it uncommitted.
    GUARD_HR(impl_->muxer->Finish());
    GUARD_HR(impl_->file->Commit());
    impl_->finalized = true;
    // Only a complete Finalize clears the flag that was set at its start.
    impl_->failed = false;
    return S_OK;
}

HRESULT MFCreateSinkWriterFromURL(const std::string& path, const Attributes* attributes,
                                  std::shared_ptr<SinkWriter>* writer)
{
    // Forwards to SinkWriter::CreateFromURL.
    return SinkWriter::CreateFromURL(path, attributes, writer);
}
