#pragma once
// One stream of a reader: its native and current types, its decoder once an
// output type is set, the conversion into that type, and the samples (with
// their times) made from its frames or packets.

#include "platform/media/AVUtils.h"
#include "platform/media/AudioConverter.h"
#include "platform/media/DisplayOrientation.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/StreamDecoder.h"
#include "platform/media/VideoConverter.h"

#include <memory>

class ReaderStream {
public:
    // `startTime` (100-ns) is where the movie's clock starts; times count from it.
    ReaderStream(AVFormatContext* format, AVStream* stream, int64_t startTime);

    const GUID& Major() const { return major_; }
    const std::shared_ptr<MediaType>& NativeType() const { return nativeType_; }
    // The type samples are delivered in: the native type until one is set.
    const std::shared_ptr<MediaType>& CurrentType() const { return currentType_ ? currentType_ : nativeType_; }
    // The current type of the pictures at their own size: CurrentType() unless
    // they are made smaller for a view.
    const std::shared_ptr<MediaType>& PictureType() const { return pictureType_ ? pictureType_ : CurrentType(); }
    const AVCodecParameters& Parameters() const { return *stream_->codecpar; }

    // The decoder, made on first use.
    HRESULT OpenDecoder();
    StreamDecoder* Decoder() const { return decoder_.get(); }
    // An output type is set: frames are decoded and converted.
    bool Decoding() const { return video_ || audio_; }
    // `keepSize`: every picture comes in the first one's size and colour,
    // one of another fitted into it on black (VideoConverter::ConvertFitted).
    HRESULT SetVideoOutput(const GUID& subtype, bool keepSize = false);
    void SetAudioOutput(uint32_t sampleRate, uint32_t channels);
    // Samples are the stream's compressed packets again, in its native type.
    void SetPacketOutput();
    // Pictures much larger than a view of width × height come made smaller
    // towards it (VideoConverter::FitSize), from the next one on; 0 × 0 keeps
    // them whole.
    void SetViewSize(uint32_t width, uint32_t height);

    // After the file was opened again: its new AVStream, and a new decoder.
    HRESULT Reopen(AVFormatContext* format, AVStream* stream);
    // After a seek: forgets what was decoded and converted.
    void Restart();

    // A sample of the decoded `frame`; `*flags` gets the type-changed flag.
    HRESULT MakeSample(const AVFrame& frame, uint32_t* flags, int64_t* time,
                       std::shared_ptr<MediaSample>* sample);
    // A sample of the compressed `packet`, for a stream without an output type.
    // A sound packet's time follows the packet before it where the file gives
    // none, or gives one no later than that packet's (a duplicate, or rounding
    // in a coarse time base); a stamp further back is handed on as it is.
    HRESULT MakePacketSample(const AVPacket& packet, int64_t* time, std::shared_ptr<MediaSample>* sample);

    // A frame decoded before its turn (to learn the sound's format).
    AVFramePtr held;
    // End of stream was delivered.
    bool ended = false;

private:
    int64_t ToTicks(int64_t timestamp) const { return av_rescale_q(timestamp, stream_->time_base, kTickTimeBase); }
    // A stamp as ticks from the movie's start; AV_NOPTS_VALUE when there is none
    // or when 64 bits of ticks cannot hold it.
    int64_t TicksFromStart(int64_t stamp) const;
    int64_t FrameTime(const AVFrame& frame) const;
    int64_t PacketTime(const AVPacket& packet, int64_t duration) const;
    // 100-ns; what the packet lasts, from the file or else from the codec's frame size.
    int64_t PacketDuration(const AVPacket& packet) const;
    // Puts the display orientation on a video type the stream describes itself with.
    void Orient(MediaType& type) const;

    AVFormatContext* format_;
    AVStream* stream_;
    int64_t startTime_;
    GUID major_ = GUID_NULL;
    DisplayOrientation orientation_;
    std::shared_ptr<MediaType> nativeType_;
    std::shared_ptr<MediaType> currentType_; // null until an output type is set
    std::shared_ptr<MediaType> pictureType_; // null while pictures come at their own size
    uint32_t viewWidth_ = 0;
    uint32_t viewHeight_ = 0;
    std::unique_ptr<StreamDecoder> decoder_;
    std::unique_ptr<VideoConverter> video_;
    bool keepSize_ = false;
    bool sizeKept_ = false; // kept_ holds the first picture's format
    VideoOutputFormat kept_;
    std::unique_ptr<AudioConverter> audio_;
    int64_t nextTime_ = AV_NOPTS_VALUE; // 100-ns, for frames and packets without a time stamp
    int64_t lastPacketTime_ = AV_NOPTS_VALUE; // 100-ns, of the packet handed last
};
