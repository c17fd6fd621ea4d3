#pragma once
// Converts decoded pictures to the reader's video output (RGB32, NV12 or
// I420) with swscale, into pooled pictures that are reused once their samples
// are gone. 8-bit 4:2:0 pictures asked for as I420 are copied exactly; the YUV
// outputs keep the picture's own matrix and range. HDR pictures are
// tone-mapped to SDR BT.709 first, at the output's size.

#include "platform/media/AVUtils.h"
#include "platform/media/HdrToneMapper.h"
#include "platform/media/MediaBuffer.h"
#include "platform/media/StreamTypes.h"

#include <memory>

class VideoConverter {
public:
    // Where output pictures come from: `size` bytes, 64-byte aligned. A test
    // seam (guard bytes after each picture); null uses FFmpeg's allocator.
    using Allocator = AVBufferRef* (*)(void* opaque, size_t size);

    explicit VideoConverter(const VideoOutputFormat& format, Allocator allocator = nullptr,
                            void* allocatorOpaque = nullptr);

    // The size a frameWidth × frameHeight picture is made for a viewWidth ×
    // viewHeight view (device pixels): the same size when it is less than
    // twice what the view needs (or the view is unknown, 0), else the picture
    // scaled by one factor until one side meets the view, rounded up to even.
    static void FitSize(uint32_t frameWidth, uint32_t frameHeight, uint32_t viewWidth, uint32_t viewHeight,
                        uint32_t* width, uint32_t* height);

    // The output format of the last picture (or the one given before any).
    const VideoOutputFormat& Format() const { return format_; }

    // Converts one picture into a new 2-D buffer. *changed tells that its
    // size or colour differs from Format() before the call.
    HRESULT Convert(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer, bool* changed);
    // The same, scaled to width × height (averaging: meant for shrinking) in
    // the one pass that converts; an HDR picture is tone-mapped at that size.
    HRESULT ConvertScaled(const AVFrame& frame, uint32_t width, uint32_t height,
                          std::shared_ptr<MediaBuffer>* buffer, bool* changed);
    // The same into a picture of `fixed`'s size and colour, whatever the
    // frame's: scaled to fit keeping its shape (pixel aspect included),
    // centred on black where the shapes differ. For a movie whose pictures
    // change size while its output keeps one.
    HRESULT ConvertFitted(const AVFrame& frame, const VideoOutputFormat& fixed,
                          std::shared_ptr<MediaBuffer>* buffer);

private:
    // A converter for the top-left width × height of pictures like `frame`,
    // to outWidth × outHeight.
    // YUV output is in `outColour`'s matrix and range (usually `colour`'s own).
    HRESULT PrepareScaler(const AVFrame& frame, int width, int height, int outWidth, int outHeight,
                          const YuvColour& colour, const YuvColour& outColour);
    // A pooled picture in format_, its planes and rows.
    struct Picture {
        std::shared_ptr<void> owner;
        uint8_t* planes[4] = {};
        int strides[4] = {};
        uint32_t rows = 0;
        uint32_t size = 0;
    };
    HRESULT NewPicture(Picture* picture);
    HRESULT FitPicture(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer);
    HRESULT ConvertPicture(const AVFrame& frame, uint32_t width, uint32_t height,
                           std::shared_ptr<MediaBuffer>* buffer, bool* changed);

    using AVBufferPoolPtr =
        std::unique_ptr<AVBufferPool, AVDeleter<decltype(&av_buffer_pool_uninit), &av_buffer_pool_uninit>>;

    VideoOutputFormat format_;
    Allocator allocator_;
    void* allocatorOpaque_;

    SwsContextPtr sws_;
    int swsWidth_ = 0;
    int swsHeight_ = 0;
    int swsOutWidth_ = 0;
    int swsOutHeight_ = 0;
    AVPixelFormat swsFormat_ = AV_PIX_FMT_NONE;
    YuvColour swsColour_;
    YuvColour swsOutColour_;

    AVBufferPoolPtr pool_;
    size_t poolSize_ = 0;

    // An HDR picture into toneMapped_, `width` x `height` SDR BT.709; the
    // caller unreferences toneMapped_ when done with it.
    HRESULT ToneMap(const AVFrame& frame, uint32_t width, uint32_t height);
    std::unique_ptr<HdrToneMapper> toneMapper_; // made for the first HDR picture
    AVFramePtr toneMapped_;
};
