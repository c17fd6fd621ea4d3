#pragma once
// One H.264 stream of the sink writer: opens the encoder from the stream's
// output type, takes pictures of the input type and hands them to the muxer
// with rising time stamps, tagged with their matrix, range, primaries and
// curve. I420 pictures of the output size go to the encoder as they are, with
// no copy; RGB32 pictures are converted to 4:2:0 with the colour they came
// from (libyuv for BT.601, the SSE2 converter for the other matrices). Either
// has an odd edge cropped and any other difference of size scaled.

#include "platform/media/AVUtils.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/Rgb32ToI420.h"
#include "util/Utils.h"

#include <cstdint>

class Encoder;
class Muxer;

class VideoStreamWriter {
public:
    // What is done to an input picture before encoding: the top-left
    // convertWidth × convertHeight pixels are converted, then scaled to the
    // output size when `scale` is set.
    struct Plan {
        uint32_t convertWidth = 0;
        uint32_t convertHeight = 0;
        bool scale = false;
    };
    // One row or column more than the output is the odd edge that rounding
    // to even dropped: it is cropped. Any other difference is a real scale,
    // done on the converted picture (its odd edge cropped the same way).
    static HRESULT PlanInput(uint32_t inputWidth, uint32_t inputHeight, uint32_t outputWidth,
                             uint32_t outputHeight, Plan* plan);
    // The matrix and range to convert with: the input type's tags where it has
    // them, the shared colour rule otherwise.
    static YuvColour InputColour(const MediaType& inputType, uint32_t height);

    // `outputType`: MFVideoFormat_H264 with an even frame size, frame rate,
    // optional pixel aspect, bit rate and MF_MT_MPEG2_PROFILE. `inputType`:
    // RGB32 or I420 with frame size and optional stride (I420: the luma's,
    // positive; the chroma planes follow at half of it), matrix, range,
    // primaries and transfer function. `muxer` must outlive the stream.
    HRESULT Open(const MediaType& outputType, const MediaType& inputType, const Encoder& encoder,
                 Muxer* muxer);
    HRESULT Write(const MediaSample& sample);
    // Drains the encoder. Fails when no picture was ever written: a movie
    // without a picture is not a copy of anything.
    HRESULT Finish();
    uint64_t FramesWritten() const { return framesWritten_; }

private:
    HRESULT ConvertInto(const uint8_t* data, uint32_t length);
    // An RGB32 input picture converted (and scaled) into frame_.
    HRESULT ConvertRgb32(MediaBuffer& buffer);
    // An I420 input picture: handed over as it is, or scaled into frame_.
    HRESULT TakePlanar(const std::shared_ptr<MediaBuffer>& buffer, AVFrame** picture);

    Muxer* muxer_ = nullptr;
    AVCodecContextPtr codec_;
    AVStream* stream_ = nullptr;
    AVFramePtr frame_;
    AVFramePtr borrowed_; // an I420 input picture lent to the encoder
    bool planarInput_ = false;
    AVFramePtr unscaled_; // the converted picture before scaling; null when not scaling
    SwsContextPtr scaler_;
    YuvColour colour_;
    Rgb32ToI420Coefficients coefficients_ {};
    Plan plan_;
    int32_t inputStride_ = 0;
    uint32_t inputRows_ = 0; // rows each input picture holds, cropped or not
    int64_t lastPts_ = AV_NOPTS_VALUE;
    uint64_t framesWritten_ = 0;
};
