/*
 * Turns one demuxed stream into samples for the source reader, timed in ticks from startTime_. A
 * Set*Output call picks the form: decoded pictures through a VideoConverter, decoded sound through
 * an AudioConverter, or packets copied as they are. Each call replaces the other converter and the
 * current type. MakeSample and MakePacketSample stamp each sample and move nextTime_ past it,
 * which fills in missing or repeated stamps on the next one. Restart clears that timing and the
 * decoder state, and Reopen moves to a new format context while keeping the decoder's skipping.
 */
#include "platform/media/ReaderStream.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/SourceReader.h"
#include "platform/media/StreamTypes.h"

#include <algorithm>
#include <cstring>

// Only video streams read a display matrix; Orient then marks the native type too, so it reports
// the same turns and mirroring as the output types made later.
ReaderStream::ReaderStream(AVFormatContext* format, AVStream* stream, int64_t startTime)
    : format_(format), stream_(stream), startTime_(startTime), nativeType_(MakeNativeType(format, stream))
{
    nativeType_->GetMajorType(&major_);
    if (major_ == MFMediaType_Video) {
        orientation_ = ReadDisplayOrientation(FindDisplayMatrix(*stream));
        Orient(*nativeType_);
    }
}

void ReaderStream::Orient(MediaType& type) const
{
    if (orientation_.hasMatrix) {
        type.SetUINT32(MF_MT_VIDEO_DISPLAY_TURNS, static_cast<uint32_t>(orientation_.turns));
        type.SetUINT32(MF_MT_VIDEO_DISPLAY_MIRROR, orientation_.mirror ? 1 : 0);
    }
}

HRESULT ReaderStream::OpenDecoder()
{
    if (!decoder_) {
        GUARD_HR(StreamDecoder::Create(*stream_, &decoder_));
    }
    return S_OK;
}

HRESULT ReaderStream::SetVideoOutput(const GUID& subtype, bool keepSize)
{
    const AVCodecParameters& par = *stream_->codecpar;
    VideoOutputFormat format;
    format.subtype = subtype;
    format.width = static_cast<uint32_t>(par.width);
    format.height = static_cast<uint32_t>(par.height);
    // Sizes come from the codec parameters; aspect and rate are guesses from container and stream,
    // each replaced by a fixed value when not positive.
    format.pixelAspect = av_guess_sample_aspect_ratio(format_, stream_, nullptr);
    if (format.pixelAspect.num <= 0 || format.pixelAspect.den <= 0) {
        format.pixelAspect = AVRational {1, 1};
    }
    format.frameRate = av_guess_frame_rate(format_, stream_, nullptr);
    if (format.frameRate.num <= 0 || format.frameRate.den <= 0) {
        // The container tells no rate; the output type always carries one, and
        // sample times still come from the file.
        constexpr AVRational kAssumedFrameRate = {30, 1};
        format.frameRate = kAssumedFrameRate;
    }
    format.colour = ChooseYuvColour(CheckedEnum(par.color_space, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED),
                                    CheckedEnum(par.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED),
                                    static_cast<AVPixelFormat>(par.format), par.height,
                                    CheckedEnum(par.color_primaries, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED),
                                    CheckedEnum(par.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED));
    if (IsHighDynamicRange(format.colour.transfer)) {
        // The converter tone-maps such pictures to SDR BT.709 (HdrToneMapper).
        format.colour = ChooseYuvColour(AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, par.height);
    }
    std::shared_ptr<MediaType> current;
    GUARD_HR(MakeVideoOutputType(format, &current));
    // Only one converter lives at a time; MakeSample uses video_ whenever it is set, so the audio
    // one must go.
    audio_.reset();
    video_ = std::make_unique<VideoConverter>(format);
    keepSize_ = keepSize;
    // Cleared so the next converted picture decides the kept size again; pictureType_ goes too, as
    // no shrunk picture has been reported under the new type.
    sizeKept_ = false;
    Orient(*current);
    currentType_ = std::move(current);
    pictureType_.reset();
    return S_OK;
}

void ReaderStream::SetViewSize(uint32_t width, uint32_t height)
{
    viewWidth_ = width;
    viewHeight_ = height;
}

void ReaderStream::SetAudioOutput(uint32_t sampleRate, uint32_t channels)
{
    // Switching to sound drops the picture converter and its whole-size type, and the PCM type
    // becomes current at once.
    video_.reset();
    pictureType_.reset();
    audio_ = std::make_unique<AudioConverter>(sampleRate, channels);
    currentType_ = MakePcmOutputType(sampleRate, channels);
}

void ReaderStream::SetPacketOutput()
{
    video_.reset();
    pictureType_.reset();
    audio_.reset();
    currentType_.reset();
}

HRESULT ReaderStream::Reopen(AVFormatContext* format, AVStream* stream)
{
    format_ = format;
    stream_ = stream;
    // A new decoder is built for the new stream only if one was open, and it takes over the old
    // one's skipping; otherwise OpenDecoder opens it later.
    if (decoder_) {
        const DecodeSkipping skipping = decoder_->Skipping();
        decoder_.reset();
        GUARD_HR(OpenDecoder());
        decoder_->SetSkipping(skipping);
    }
    return S_OK;
}

void ReaderStream::Restart()
{
    if (decoder_) {
        decoder_->Flush();
    }
    if (audio_) {
        audio_->Reset();
    }
    // Times go back to missing so the next frame or packet takes its own stamp and PacketTime does
    // not compare it with an earlier one.
    held.reset();
    ended = false;
    nextTime_ = AV_NOPTS_VALUE;
    lastPacketTime_ = AV_NOPTS_VALUE;
}

int64_t ReaderStream::TicksFromStart(int64_t stamp) const
{
    // av_rescale_q gives INT64_MIN (AV_NOPTS_VALUE) for a result that does not
    // fit; damaged files carry such stamps, and they count as missing.
    const int64_t ticks = stamp != AV_NOPTS_VALUE ? ToTicks(stamp) : AV_NOPTS_VALUE;
    int64_t fromStart = AV_NOPTS_VALUE;
    // Example: a stamp equal to startTime_ gives 0; a missing stamp, or a difference outside
    // int64_t, gives AV_NOPTS_VALUE.
    if (ticks == AV_NOPTS_VALUE || __builtin_sub_overflow(ticks, startTime_, &fromStart)) {
        return AV_NOPTS_VALUE;
    }
    return fromStart;
}

int64_t ReaderStream::FrameTime(const AVFrame& frame) const
{
    int64_t stamp = frame.best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        stamp = frame.pts;
    }
    const int64_t time = TicksFromStart(stamp);
    if (time != AV_NOPTS_VALUE) {
        return time;
    }
    // With no usable stamp the frame follows the one before; such a frame right after Restart is
    // put at 0.
    return nextTime_ != AV_NOPTS_VALUE ? nextTime_ : 0;
}

HRESULT ReaderStream::MakeSample(const AVFrame& frame, uint32_t* flags, int64_t* time,
                                 std::shared_ptr<MediaSample>* sample)
{
    GUARD_CONDITION(Decoding(), E_UNEXPECTED);
    std::shared_ptr<MediaBuffer> buffer;
    bool changed = false;
    int64_t duration = 0;
    if (video_) {
        // The save keeps the first picture's size: a later one of another size
        // is fitted into it. The preview asks for pictures no larger than its view.
        uint32_t width = static_cast<uint32_t>(frame.width);
        uint32_t height = static_cast<uint32_t>(frame.height);
        // Once a size is kept every later picture is fitted into kept_, so width and height stay
        // the frame's own and shrunk is false.
        if (sizeKept_) {
            GUARD_HR(video_->ConvertFitted(frame, kept_, &buffer));
        } else {
            VideoConverter::FitSize(static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height),
                                    viewWidth_, viewHeight_, &width, &height);
            GUARD_HR(video_->ConvertScaled(frame, width, height, &buffer, &changed));
            // For a save the first converted picture fixes kept_, the format the converter chose
            // for it.
            if (keepSize_) {
                sizeKept_ = true;
                kept_ = video_->Format();
            }
        }
        const VideoOutputFormat& format = video_->Format();
        const bool shrunk = width != static_cast<uint32_t>(frame.width) || height != static_cast<uint32_t>(frame.height);
        uint32_t pictureWidth = 0;
        uint32_t pictureHeight = 0;
        if (pictureType_) {
            MFGetAttributeSize(*pictureType_, MF_MT_FRAME_SIZE, &pictureWidth, &pictureHeight);
        }
        // A picture of another size can shrink to the same one as before.
        changed = changed || shrunk != (pictureType_ != nullptr) ||
                  (shrunk && (pictureWidth != static_cast<uint32_t>(frame.width) ||
                              pictureHeight != static_cast<uint32_t>(frame.height)));
        if (changed) {
            // The current type follows the pictures: a new size or colour is
            // reported with the first sample that has it.
            GUARD_HR(MakeVideoOutputType(format, &currentType_));
            Orient(*currentType_);
            pictureType_.reset();
            // pictureType_ keeps the picture's whole size beside the shrunk current type, so the
            // next comparison can tell a new original size.
            if (shrunk) {
                VideoOutputFormat whole = format;
                whole.width = static_cast<uint32_t>(frame.width);
                whole.height = static_cast<uint32_t>(frame.height);
                GUARD_HR(MakeVideoOutputType(whole, &pictureType_));
                Orient(*pictureType_);
            }
        }
        duration = ToTicks(frame.pkt_duration);
        // Without a packet duration one frame at the guessed rate is used; at 30/1 that is a
        // thirtieth of a second.
        if (duration <= 0 && format.frameRate.num > 0) {
            duration = av_rescale_q(1, av_inv_q(format.frameRate), kTickTimeBase);
        }
    } else {
        uint32_t samples = 0;
        GUARD_HR(audio_->Convert(frame, &buffer, &samples, &changed));
        if (changed) {
            currentType_ = MakePcmOutputType(audio_->SampleRate(), audio_->Channels());
        }
        // Sound lasts as many samples as were converted: 1024 at 48000 Hz is 1024/48000 of a
        // second in ticks.
        duration = av_rescale(samples, kTicksPerSecond, audio_->SampleRate());
    }
    if (changed) {
        *flags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
    }
    std::shared_ptr<MediaSample> made;
    GUARD_HR(MFCreateSample(&made));
    GUARD_HR(made->AddBuffer(std::move(buffer)));
    *time = FrameTime(frame);
    made->SetSampleTime(*time);
    made->SetSampleDuration(duration);
    nextTime_ = AddTicks(*time, duration);
    *sample = std::move(made);
    return S_OK;
}

HRESULT ReaderStream::MakePacketSample(const AVPacket& packet, int64_t* time, std::shared_ptr<MediaSample>* sample)
{
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(packet.size), &buffer));
    {
        ScopedBufferLock lock(*buffer);
        GUARD_HR(lock.Result());
        std::memcpy(lock.Data(), packet.data, static_cast<size_t>(packet.size));
    }
    GUARD_HR(buffer->SetCurrentLength(static_cast<uint32_t>(packet.size)));
    std::shared_ptr<MediaSample> made;
    GUARD_HR(MFCreateSample(&made));
    GUARD_HR(made->AddBuffer(std::move(buffer)));
    const int64_t duration = PacketDuration(packet);
    *time = PacketTime(packet, duration);
    made->SetSampleTime(*time);
    made->SetSampleDuration(duration);
    lastPacketTime_ = *time;
    // At least one tick on, so a packet of no length still moves nextTime_ beyond lastPacketTime_
    // and PacketTime places a repeated stamp after it.
    nextTime_ = AddTicks(*time, std::max<int64_t>(duration, 1));
    *sample = std::move(made);
    return S_OK;
}

int64_t ReaderStream::PacketDuration(const AVPacket& packet) const
{
    const int64_t duration = packet.duration > 0 ? ToTicks(packet.duration) : 0;
    const AVCodecParameters& par = *stream_->codecpar;
    // Without a packet duration, sound parameters give one frame of samples: 1024 at 44100 Hz is
    // about 23.2 ms. Anything else returns 0.
    if (duration > 0 || par.frame_size <= 0 || par.sample_rate <= 0) {
        return duration;
    }
    return av_rescale(par.frame_size, kTicksPerSecond, par.sample_rate);
}

int64_t ReaderStream::PacketTime(const AVPacket& packet, int64_t duration) const
{
    const int64_t stamp = TicksFromStart(packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts);
    // Pictures come in decoding order, whose stamps go back by design.
    if (lastPacketTime_ == AV_NOPTS_VALUE || major_ != MFMediaType_Audio) {
        return stamp != AV_NOPTS_VALUE ? stamp : 0;
    }
    // Within a packet's length of the one before it, a stamp that does not
    // move on is a duplicate or a rounding: the packet follows its forerunner.
    // One further back is a real jump, which the caller has to deal with.
    const bool jumpsBack = stamp != AV_NOPTS_VALUE && stamp < lastPacketTime_ - std::max<int64_t>(duration, 1);
    // Example with last 1000, duration 200 and nextTime_ 1200: stamp 1000 or 850 gives 1200; 700
    // lies more than 200 back and is returned as it is, and so is 1300.
    if (stamp == AV_NOPTS_VALUE || (stamp <= lastPacketTime_ && !jumpsBack)) {
        return nextTime_;
    }
    return stamp;
}
