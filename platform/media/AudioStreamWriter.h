#pragma once
// One AAC stream of the sink writer: opens the encoder from the stream's
// output type, takes interleaved 16-bit PCM of the same rate and channels,
// converts it to the encoder's planar float, and cuts it into the encoder's
// frame size through a FIFO; the last, shorter frame goes out on Finish.
// Time stamps count samples from the first sample's time.

#include "platform/media/AVUtils.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/audio_fifo.h>
}

class Encoder;
class Muxer;

class AudioStreamWriter {
public:
    // `outputType`: MFAudioFormat_AAC with rate, channels and bytes per
    // second. `inputType`: 16-bit PCM at the output's rate and channel count
    // (converting either is the caller's part). `muxer` must outlive the stream.
    HRESULT Open(const MediaType& outputType, const MediaType& inputType, const Encoder& encoder,
                 Muxer* muxer);
    HRESULT Write(const MediaSample& sample);
    // Encodes what the FIFO still holds and drains the encoder.
    HRESULT Finish();

private:
    // Encodes `samples` samples from the FIFO as one frame.
    HRESULT EncodeFromFifo(int samples);
    // Makes `converted_` hold at least `samples` samples.
    HRESULT ReserveConverted(int samples);

    using AVAudioFifoPtr =
        std::unique_ptr<AVAudioFifo, AVDeleter<decltype(&av_audio_fifo_free), &av_audio_fifo_free>>;

    Muxer* muxer_ = nullptr;
    AVCodecContextPtr codec_;
    AVStream* stream_ = nullptr;
    SwrContextPtr converter_; // interleaved 16-bit to the encoder's planar float
    AVAudioFifoPtr fifo_;
    AVFramePtr converted_;    // one input buffer's worth after conversion
    int convertedCapacity_ = 0;
    AVFramePtr frame_;        // handed to the encoder
    uint32_t channels_ = 0;
    int frameSize_ = 0;
    int64_t nextPts_ = AV_NOPTS_VALUE;
};
