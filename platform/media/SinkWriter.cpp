#include "platform/media/SinkWriter.h"

#include "platform/media/AVUtils.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/Rgb32ToI420.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
}

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000; // sample times are in 100-ns units
constexpr uint32_t kBytesPerRgb32Pixel = 4;
constexpr uint32_t kPcmBitsPerSample = 16;
constexpr float kPcmScale = 1.0f / 32768.0f;
constexpr mode_t kDefaultFileMode = 0666;
constexpr mode_t kFallbackUmask = 022;

using AVDictionaryPtr = std::unique_ptr<AVDictionary*, void (*)(AVDictionary**)>;

HRESULT ErrnoFailure(int error, const char* what, const std::string& path)
{
    LogMessage("%s failed for %s: %s\n", what, path.c_str(), std::strerror(error));
    return error == EACCES || error == EPERM ? E_ACCESSDENIED : HResultFromAVError(AVERROR(error));
}

// The process's umask without changing it (umask() would, for every thread).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned int mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1) {
            return static_cast<mode_t>(mask);
        }
    }
    return kFallbackUmask;
}

int64_t TicksToTimeBase(int64_t ticks, AVRational timeBase)
{
    return av_rescale_q_rnd(ticks, AVRational {1, static_cast<int>(kTicksPerSecond)}, timeBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool SupportsPixelFormat(const AVCodec* codec, AVPixelFormat format)
{
    if (codec->pix_fmts == nullptr) {
        return true;
    }
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == format) {
            return true;
        }
    }
    return false;
}

bool SupportsSampleFormat(const AVCodec* codec, AVSampleFormat format)
{
    if (codec->sample_fmts == nullptr) {
        return true;
    }
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == format) {
            return true;
        }
    }
    return false;
}

const char* X264ProfileName(uint32_t profile)
{
    switch (profile) {
    case eAVEncH264VProfile_Base: return "baseline";
    case eAVEncH264VProfile_Main: return "main";
    case eAVEncH264VProfile_High: return "high";
    default: return nullptr;
    }
}

} // namespace

struct SinkWriter::Impl {
    struct Stream {
        bool video = false;
        MediaType outputType;
        bool hasInputType = false;
        AVStream* stream = nullptr;
        AVCodecContextPtr codec;
        AVFramePtr frame;
        // Video: the RGB32 input geometry, converted (even width and height)
        // to 4:2:0 and, when the output's size differs, scaled.
        uint32_t inputWidth = 0;
        uint32_t inputHeight = 0;
        int32_t inputStride = 0;
        uint32_t inputRows = 0; // rows each frame holds, cropped or not
        Rgb32ToI420Coefficients colour {};
        AVFramePtr unscaled; // the converted picture before scaling; null when not scaling
        SwsContextPtr scaler;
        int64_t lastPts = AV_NOPTS_VALUE;
        // Audio: PCM gathered into encoder-sized frames.
        uint32_t channels = 0;
        int filled = 0;          // samples in `frame` so far
        int64_t nextPts = AV_NOPTS_VALUE;
    };

    ~Impl();

    HRESULT CreateTemporaryFile();
    HRESULT SetVideoInput(Stream& s, const MediaType& inputType);
    HRESULT SetAudioInput(Stream& s, const MediaType& inputType);
    HRESULT ChooseEncoder(const GUID& category, const GUID& majorType, const GUID& inputSubtype,
                          const GUID& outputSubtype, std::shared_ptr<Encoder>* encoder);
    HRESULT OpenEncoder(Stream& s, const Encoder& encoder, AVDictionary** options);
    HRESULT WriteVideo(Stream& s, const MediaSample& sample);
    HRESULT WriteAudio(Stream& s, const MediaSample& sample);
    HRESULT SendFrame(Stream& s, const AVFrame* frame);
    HRESULT SendAudioFrame(Stream& s);

    std::string outputPath;
    std::string temporaryPath; // removed on destruction unless renamed
    AVFormatOutputPtr format;
    AVPacketPtr packet;
    std::vector<std::unique_ptr<Stream>> streams;
    bool writing = false;
    bool finalized = false;
    bool failed = false;
};

SinkWriter::Impl::~Impl()
{
    if (format && format->pb != nullptr) {
        avio_closep(&format->pb);
    }
    if (!finalized && !temporaryPath.empty()) {
        ::unlink(temporaryPath.c_str());
    }
}

HRESULT SinkWriter::Impl::CreateTemporaryFile()
{
    const std::filesystem::path output(outputPath);
    std::filesystem::path folder = output.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // Hidden, in the output's folder so the final rename stays on one filesystem.
    std::string pattern = (folder / ("." + output.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return ErrnoFailure(errno, "Creating the temporary file", pattern);
    }
    temporaryPath = pattern;
    // mkstemp makes the file private; give it the mode a new file would get.
    const int chmodResult = ::fchmod(fd, kDefaultFileMode & ~CurrentUmask());
    const int chmodError = errno;
    ::close(fd);
    if (chmodResult != 0) {
        return ErrnoFailure(chmodError, "fchmod", temporaryPath);
    }
    return S_OK;
}

HRESULT SinkWriter::CreateFromURL(const std::string& path, const Attributes* attributes,
                                  std::shared_ptr<SinkWriter>* writer)
{
    GUARD_CONDITION(writer != nullptr, E_POINTER);
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    if (attributes != nullptr) {
        GUID container = MFTranscodeContainerType_MPEG4;
        if (SUCCEEDED(attributes->GetGUID(MF_TRANSCODE_CONTAINERTYPE, &container))) {
            GUARD_CONDITION(container == MFTranscodeContainerType_MPEG4, E_INVALIDARG);
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->outputPath = path;
    GUARD_HR(impl->CreateTemporaryFile());

    AVFormatContext* context = nullptr;
    GUARD_HR(AVCheck(avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr),
                     "avformat_alloc_output_context2"));
    impl->format.reset(context);
    impl->packet.reset(av_packet_alloc());
    GUARD_CONDITION(impl->packet != nullptr, E_OUTOFMEMORY);

    // Only the local file protocol, whatever the name looks like.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + impl->temporaryPath;
    const int opened = avio_open2(&impl->format->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    GUARD_HR(AVCheck(opened, "avio_open2"));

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
    const bool video = major == MFMediaType_Video && subtype == MFVideoFormat_H264;
    const bool audio = major == MFMediaType_Audio && subtype == MFAudioFormat_AAC;
    GUARD_CONDITION(video || audio, MF_E_INVALIDMEDIATYPE);
    auto stream = std::make_unique<Impl::Stream>();
    stream->video = video;
    stream->outputType = outputType;
    impl_->streams.push_back(std::move(stream));
    *streamIndex = static_cast<uint32_t>(impl_->streams.size() - 1);
    return S_OK;
}

HRESULT SinkWriter::Impl::ChooseEncoder(const GUID& category, const GUID& majorType,
                                        const GUID& inputSubtype, const GUID& outputSubtype,
                                        std::shared_ptr<Encoder>* encoder)
{
    const MFT_REGISTER_TYPE_INFO input = {majorType, inputSubtype};
    const MFT_REGISTER_TYPE_INFO output = {majorType, outputSubtype};
    if (auto factory = EncoderRegistry::Instance().FindLocal(category, &input, &output)) {
        GUARD_HR(factory->CreateInstance(encoder));
        GUARD_CONDITION(*encoder != nullptr && (*encoder)->GetCodec() != nullptr, E_UNEXPECTED);
        return S_OK;
    }
    std::vector<const AVCodec*> encoders;
    GUARD_HR(MFTEnumEx(category, MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER, &input,
                       &output, &encoders));
    GUARD_CONDITION(!encoders.empty(), MF_E_TOPO_CODEC_NOT_FOUND);
    *encoder = std::make_shared<Encoder>(encoders.front());
    return S_OK;
}

HRESULT SinkWriter::Impl::OpenEncoder(Stream& s, const Encoder& encoder, AVDictionary** options)
{
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    GUARD_HR(encoder.Configure(s.codec.get(), options));
    GUARD_HR(AVCheck(avcodec_open2(s.codec.get(), encoder.GetCodec(), options), "avcodec_open2"));
    s.stream = avformat_new_stream(format.get(), nullptr);
    GUARD_CONDITION(s.stream != nullptr, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avcodec_parameters_from_context(s.stream->codecpar, s.codec.get()),
                     "avcodec_parameters_from_context"));
    s.stream->time_base = s.codec->time_base;
    return S_OK;
}

HRESULT SinkWriter::Impl::SetVideoInput(Stream& s, const MediaType& inputType)
{
    GUID subtype = GUID_NULL;
    GUARD_HR(inputType.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_CONDITION(subtype == MFVideoFormat_RGB32, MF_E_INVALIDMEDIATYPE);
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    GUARD_HR(MFGetAttributeSize(inputType, MF_MT_FRAME_SIZE, &inputWidth, &inputHeight));
    uint32_t width = 0;
    uint32_t height = 0;
    GUARD_HR(MFGetAttributeSize(s.outputType, MF_MT_FRAME_SIZE, &width, &height));
    GUARD_CONDITION(inputWidth > 0 && inputHeight > 0 && inputWidth <= INT32_MAX / 8 &&
                        inputHeight <= INT32_MAX / 8,
                    MF_E_INVALIDMEDIATYPE);
    // 4:2:0 needs even sizes; the encoder refuses odd ones.
    GUARD_CONDITION(width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
                        width <= INT32_MAX / 8 && height <= INT32_MAX / 8,
                    MF_E_INVALIDMEDIATYPE);
    const int32_t defaultStride = static_cast<int32_t>(inputWidth * kBytesPerRgb32Pixel);
    const int32_t stride = static_cast<int32_t>(
        MFGetAttributeUINT32(inputType, MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(defaultStride)));
    GUARD_CONDITION(std::abs(static_cast<int64_t>(stride)) >= defaultStride, MF_E_INVALIDMEDIATYPE);

    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 0;
    GUARD_HR(MFGetAttributeRatio(s.outputType, MF_MT_FRAME_RATE, &rateNumerator, &rateDenominator));
    GUARD_CONDITION(rateNumerator > 0 && rateDenominator > 0 && rateNumerator <= INT32_MAX &&
                        rateDenominator <= INT32_MAX,
                    MF_E_INVALIDMEDIATYPE);
    uint32_t aspectNumerator = 1;
    uint32_t aspectDenominator = 1;
    if (FAILED(MFGetAttributeRatio(s.outputType, MF_MT_PIXEL_ASPECT_RATIO, &aspectNumerator,
                                   &aspectDenominator)) ||
        aspectNumerator == 0 || aspectDenominator == 0) {
        aspectNumerator = 1;
        aspectDenominator = 1;
    }

    // The picture goes back to YUV with the matrix and range it came from, so
    // the round trip through RGB keeps its colours; untagged input follows the
    // shared rule by picture height.
    YuvColour colour = ChooseYuvColour(AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
                                       AV_PIX_FMT_YUV420P, static_cast<int>(inputHeight));
    uint32_t matrix = 0;
    if (SUCCEEDED(inputType.GetUINT32(MF_MT_YUV_MATRIX, &matrix)) &&
        matrix != MFVideoTransferMatrix_Unknown) {
        colour.matrix = static_cast<MFVideoTransferMatrix>(matrix);
    }
    uint32_t range = 0;
    if (SUCCEEDED(inputType.GetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, &range)) &&
        range != MFNominalRange_Unknown) {
        colour.range = static_cast<MFNominalRange>(range);
    }

    std::shared_ptr<Encoder> encoder;
    GUARD_HR(ChooseEncoder(MFT_CATEGORY_VIDEO_ENCODER, MFMediaType_Video, subtype,
                           MFVideoFormat_H264, &encoder));
    GUARD_CONDITION(encoder->GetCodec()->type == AVMEDIA_TYPE_VIDEO, MF_E_INVALIDMEDIATYPE);
    GUARD_CONDITION(SupportsPixelFormat(encoder->GetCodec(), AV_PIX_FMT_YUV420P),
                    MF_E_INVALIDMEDIATYPE);
    s.codec.reset(avcodec_alloc_context3(encoder->GetCodec()));
    GUARD_CONDITION(s.codec != nullptr, E_OUTOFMEMORY);
    AVCodecContext* c = s.codec.get();
    c->width = static_cast<int>(width);
    c->height = static_cast<int>(height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = AVRational {static_cast<int>(rateNumerator), static_cast<int>(rateDenominator)};
    c->time_base = av_inv_q(c->framerate);
    av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, aspectNumerator,
              aspectDenominator, INT32_MAX);
    c->bit_rate = MFGetAttributeUINT32(s.outputType, MF_MT_AVG_BITRATE, 0);
    c->colorspace = AVColorSpaceFor(colour.matrix);
    c->color_range = AVColorRangeFor(colour.range);
    c->thread_count = 0;

    AVDictionary* rawOptions = nullptr;
    AVDictionaryPtr options(&rawOptions, av_dict_free);
    uint32_t profile = 0;
    if (SUCCEEDED(s.outputType.GetUINT32(MF_MT_MPEG2_PROFILE, &profile)) &&
        X264ProfileName(profile) != nullptr) {
        av_dict_set(options.get(), "profile", X264ProfileName(profile), 0);
    }
    GUARD_HR(OpenEncoder(s, *encoder, options.get()));
    s.stream->sample_aspect_ratio = c->sample_aspect_ratio;
    s.stream->avg_frame_rate = c->framerate;

    // One row or column more than the output is the odd edge that rounding to
    // even dropped: crop it. Any other difference is a real scale, done on the
    // converted 4:2:0 picture (its odd edge cropped the same way).
    const bool crop = (inputWidth == width || inputWidth == width + 1) &&
                      (inputHeight == height || inputHeight == height + 1);
    s.inputWidth = crop ? width : inputWidth / 2 * 2;
    s.inputHeight = crop ? height : inputHeight / 2 * 2;
    GUARD_CONDITION(s.inputWidth > 0 && s.inputHeight > 0, MF_E_INVALIDMEDIATYPE);
    s.colour = MakeRgb32ToI420Coefficients(colour.matrix, colour.range);
    if (!crop) {
        s.unscaled.reset(av_frame_alloc());
        GUARD_CONDITION(s.unscaled != nullptr, E_OUTOFMEMORY);
        s.unscaled->format = AV_PIX_FMT_YUV420P;
        s.unscaled->width = static_cast<int>(s.inputWidth);
        s.unscaled->height = static_cast<int>(s.inputHeight);
        GUARD_HR(AVCheck(av_frame_get_buffer(s.unscaled.get(), 0), "av_frame_get_buffer"));
        s.scaler.reset(sws_getContext(s.unscaled->width, s.unscaled->height, AV_PIX_FMT_YUV420P,
                                      c->width, c->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                      nullptr, nullptr));
        GUARD_CONDITION(s.scaler != nullptr, E_FAIL);
    }

    s.frame.reset(av_frame_alloc());
    GUARD_CONDITION(s.frame != nullptr, E_OUTOFMEMORY);
    s.inputStride = stride;
    s.inputRows = inputHeight;
    return S_OK;
}

HRESULT SinkWriter::Impl::SetAudioInput(Stream& s, const MediaType& inputType)
{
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
    GUARD_HR(s.outputType.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &outputChannels));
    GUARD_HR(s.outputType.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &outputRate));
    // The writer encodes; converting rates or channels is the caller's part.
    GUARD_CONDITION(channels == outputChannels && rate == outputRate, MF_E_INVALIDMEDIATYPE);
    GUARD_CONDITION(channels > 0 && channels <= AV_NUM_DATA_POINTERS && rate > 0 &&
                        rate <= INT32_MAX,
                    MF_E_INVALIDMEDIATYPE);
    const uint32_t bytesPerSecond = MFGetAttributeUINT32(s.outputType, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0);

    std::shared_ptr<Encoder> encoder;
    GUARD_HR(ChooseEncoder(MFT_CATEGORY_AUDIO_ENCODER, MFMediaType_Audio, subtype,
                           MFAudioFormat_AAC, &encoder));
    GUARD_CONDITION(encoder->GetCodec()->type == AVMEDIA_TYPE_AUDIO, MF_E_INVALIDMEDIATYPE);
    GUARD_CONDITION(SupportsSampleFormat(encoder->GetCodec(), AV_SAMPLE_FMT_FLTP),
                    MF_E_INVALIDMEDIATYPE);
    s.codec.reset(avcodec_alloc_context3(encoder->GetCodec()));
    GUARD_CONDITION(s.codec != nullptr, E_OUTOFMEMORY);
    AVCodecContext* c = s.codec.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&c->ch_layout, static_cast<int>(channels));
    c->bit_rate = static_cast<int64_t>(bytesPerSecond) * 8;
    c->time_base = AVRational {1, static_cast<int>(rate)};

    AVDictionary* rawOptions = nullptr;
    AVDictionaryPtr options(&rawOptions, av_dict_free);
    GUARD_HR(OpenEncoder(s, *encoder, options.get()));

    s.frame.reset(av_frame_alloc());
    GUARD_CONDITION(s.frame != nullptr, E_OUTOFMEMORY);
    s.frame->format = AV_SAMPLE_FMT_FLTP;
    s.frame->sample_rate = c->sample_rate;
    s.frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    GUARD_HR(AVCheck(av_channel_layout_copy(&s.frame->ch_layout, &c->ch_layout),
                     "av_channel_layout_copy"));
    GUARD_HR(AVCheck(av_frame_get_buffer(s.frame.get(), 0), "av_frame_get_buffer"));
    s.channels = channels;
    return S_OK;
}

HRESULT SinkWriter::SetInputMediaType(uint32_t streamIndex, const MediaType& inputType,
                                      const Attributes* /*encodingParameters*/)
{
    GUARD_CONDITION(streamIndex < impl_->streams.size(), MF_E_INVALIDSTREAMNUMBER);
    GUARD_CONDITION(!impl_->writing, MF_E_INVALIDREQUEST);
    Impl::Stream& s = *impl_->streams[streamIndex];
    GUARD_CONDITION(!s.hasInputType, MF_E_INVALIDREQUEST);
    GUID major = GUID_NULL;
    GUARD_HR(inputType.GetGUID(MF_MT_MAJOR_TYPE, &major));
    GUARD_CONDITION(major == (s.video ? MFMediaType_Video : MFMediaType_Audio), MF_E_INVALIDMEDIATYPE);
    const HRESULT hr = s.video ? impl_->SetVideoInput(s, inputType) : impl_->SetAudioInput(s, inputType);
    if (FAILED(hr)) {
        s.codec.reset();
        return hr;
    }
    s.hasInputType = true;
    return S_OK;
}

HRESULT SinkWriter::BeginWriting()
{
    GUARD_CONDITION(!impl_->writing && !impl_->failed, MF_E_INVALIDREQUEST);
    GUARD_CONDITION(!impl_->streams.empty(), MF_E_INVALIDREQUEST);
    for (const auto& s : impl_->streams) {
        GUARD_CONDITION(s->hasInputType, MF_E_TRANSFORM_TYPE_NOT_SET);
    }
    GUARD_HR(AVCheck(avformat_write_header(impl_->format.get(), nullptr), "avformat_write_header"));
    impl_->writing = true;
    return S_OK;
}

HRESULT SinkWriter::Impl::SendFrame(Stream& s, const AVFrame* frame)
{
    GUARD_HR(AVCheck(avcodec_send_frame(s.codec.get(), frame), "avcodec_send_frame"));
    for (;;) {
        const int received = avcodec_receive_packet(s.codec.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return S_OK;
        }
        GUARD_HR(AVCheck(received, "avcodec_receive_packet"));
        packet->stream_index = s.stream->index;
        av_packet_rescale_ts(packet.get(), s.codec->time_base, s.stream->time_base);
        // Takes the packet's data, leaving it blank, also on failure.
        GUARD_HR(AVCheck(av_interleaved_write_frame(format.get(), packet.get()),
                         "av_interleaved_write_frame"));
    }
}

HRESULT SinkWriter::Impl::WriteVideo(Stream& s, const MediaSample& sample)
{
    std::shared_ptr<MediaBuffer> buffer;
    uint32_t count = 0;
    GUARD_HR(sample.GetBufferCount(&count));
    if (count == 1) {
        GUARD_HR(sample.GetBufferByIndex(0, &buffer));
    } else {
        // Joining buffers changes the sample; join a copy of its shell.
        MediaSample joined = sample;
        GUARD_HR(joined.ConvertToContiguousBuffer(&buffer));
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    GUARD_HR(buffer->Lock(&data, nullptr, &length));
    const uint64_t pitch = static_cast<uint64_t>(std::abs(static_cast<int64_t>(s.inputStride)));
    const uint64_t needed = pitch * (s.inputRows - 1) + uint64_t {s.inputWidth} * kBytesPerRgb32Pixel;
    if (needed > length) {
        buffer->Unlock();
        GUARD_CONDITION(needed <= length, MF_E_BUFFERTOOSMALL);
    }
    // A bottom-up picture: its top row is the last in memory.
    const uint8_t* top = s.inputStride < 0 ? data + pitch * (s.inputRows - 1) : data;

    AVFrame* frame = s.frame.get();
    if (frame->data[0] == nullptr) {
        frame->format = s.codec->pix_fmt;
        frame->width = s.codec->width;
        frame->height = s.codec->height;
        const int allocated = av_frame_get_buffer(frame, 0);
        if (allocated < 0) {
            buffer->Unlock();
            GUARD_HR(AVCheck(allocated, "av_frame_get_buffer"));
        }
    }
    // The encoder may still hold the previous picture.
    const int writable = av_frame_make_writable(frame);
    if (writable < 0) {
        buffer->Unlock();
        GUARD_HR(AVCheck(writable, "av_frame_make_writable"));
    }
    AVFrame* converted = s.unscaled ? s.unscaled.get() : frame;
    ConvertRgb32ToI420(s.colour, top, s.inputStride, s.inputWidth, s.inputHeight, converted->data[0],
                       converted->linesize[0], converted->data[1], converted->linesize[1],
                       converted->data[2], converted->linesize[2]);
    buffer->Unlock();
    if (s.unscaled) {
        GUARD_HR(AVCheck(sws_scale(s.scaler.get(), s.unscaled->data, s.unscaled->linesize, 0,
                                   s.unscaled->height, frame->data, frame->linesize),
                         "sws_scale"));
    }

    int64_t time = 0;
    int64_t pts = s.lastPts == AV_NOPTS_VALUE ? 0 : s.lastPts + 1;
    if (SUCCEEDED(sample.GetSampleTime(&time))) {
        pts = TicksToTimeBase(time, s.codec->time_base);
    }
    // The encoder needs strictly rising times; a variable-rate source whose
    // frames round to the same tick moves on by one.
    if (s.lastPts != AV_NOPTS_VALUE && pts <= s.lastPts) {
        pts = s.lastPts + 1;
    }
    s.lastPts = pts;
    frame->pts = pts;
    return SendFrame(s, frame);
}

HRESULT SinkWriter::Impl::SendAudioFrame(Stream& s)
{
    AVFrame* frame = s.frame.get();
    frame->pts = s.nextPts;
    const int full = frame->nb_samples;
    frame->nb_samples = s.filled;
    const HRESULT hr = SendFrame(s, frame);
    frame->nb_samples = full;
    s.nextPts += s.filled;
    s.filled = 0;
    return hr;
}

HRESULT SinkWriter::Impl::WriteAudio(Stream& s, const MediaSample& sample)
{
    if (s.nextPts == AV_NOPTS_VALUE) {
        int64_t time = 0;
        s.nextPts = SUCCEEDED(sample.GetSampleTime(&time)) ? TicksToTimeBase(time, s.codec->time_base) : 0;
    }
    uint32_t count = 0;
    GUARD_HR(sample.GetBufferCount(&count));
    const uint32_t blockBytes = s.channels * (kPcmBitsPerSample / 8);
    for (uint32_t b = 0; b < count; ++b) {
        std::shared_ptr<MediaBuffer> buffer;
        GUARD_HR(sample.GetBufferByIndex(b, &buffer));
        uint8_t* data = nullptr;
        uint32_t length = 0;
        GUARD_HR(buffer->Lock(&data, nullptr, &length));
        const uint32_t samples = length / blockBytes;
        HRESULT hr = S_OK;
        for (uint32_t i = 0; i < samples && SUCCEEDED(hr); ++i) {
            const uint8_t* block = data + static_cast<size_t>(i) * blockBytes;
            for (uint32_t ch = 0; ch < s.channels; ++ch) {
                int16_t value;
                std::memcpy(&value, block + ch * sizeof(int16_t), sizeof(value));
                reinterpret_cast<float*>(s.frame->data[ch])[s.filled] = value * kPcmScale;
            }
            if (++s.filled == s.frame->nb_samples) {
                // Copy-free reuse needs a frame the encoder no longer holds.
                hr = SendAudioFrame(s);
                if (SUCCEEDED(hr)) {
                    const int writable = av_frame_make_writable(s.frame.get());
                    hr = writable < 0 ? AVFailure(writable, "av_frame_make_writable") : S_OK;
                }
            }
        }
        buffer->Unlock();
        GUARD_HR(hr);
    }
    return S_OK;
}

HRESULT SinkWriter::WriteSample(uint32_t streamIndex, const MediaSample& sample)
{
    GUARD_CONDITION(streamIndex < impl_->streams.size(), MF_E_INVALIDSTREAMNUMBER);
    GUARD_CONDITION(impl_->writing && !impl_->finalized && !impl_->failed, MF_E_INVALIDREQUEST);
    Impl::Stream& s = *impl_->streams[streamIndex];
    const HRESULT hr = s.video ? impl_->WriteVideo(s, sample) : impl_->WriteAudio(s, sample);
    if (FAILED(hr)) {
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
        if (!s->video && s->filled > 0) {
            GUARD_HR(impl_->SendAudioFrame(*s));
        }
        GUARD_HR(impl_->SendFrame(*s, nullptr));
    }
    GUARD_HR(AVCheck(av_write_trailer(impl_->format.get()), "av_write_trailer"));
    GUARD_HR(AVCheck(avio_closep(&impl_->format->pb), "avio_closep"));
    // On disk before it takes the output's name, so a crash cannot leave an
    // empty file where the old one was.
    const int fd = ::open(impl_->temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return ErrnoFailure(error, "Flushing the finished file", impl_->temporaryPath);
    }
    ::close(fd);
    if (::rename(impl_->temporaryPath.c_str(), impl_->outputPath.c_str()) != 0) {
        return ErrnoFailure(errno, "Renaming the finished file", impl_->outputPath);
    }
    impl_->finalized = true;
    impl_->failed = false;
    return S_OK;
}

HRESULT MFCreateSinkWriterFromURL(const std::string& path, const Attributes* attributes,
                                  std::shared_ptr<SinkWriter>* writer)
{
    return SinkWriter::CreateFromURL(path, attributes, writer);
}
