#pragma once
// Converts decoded pictures to the reader's video output (RGB32 or NV12) with
// swscale, into pooled pictures that are reused once their samples are gone.

#include "platform/media/AVUtils.h"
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

    // The output format of the last picture (or the one given before any).
    const VideoOutputFormat& Format() const { return format_; }

    // Converts one picture into a new 2-D buffer. *changed tells that its
    // size or colour differs from Format() before the call.
    HRESULT Convert(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer, bool* changed);

private:
    HRESULT PrepareScaler(const AVFrame& frame, const YuvColour& colour);

    using AVBufferPoolPtr =
        std::unique_ptr<AVBufferPool, AVDeleter<decltype(&av_buffer_pool_uninit), &av_buffer_pool_uninit>>;

    VideoOutputFormat format_;
    Allocator allocator_;
    void* allocatorOpaque_;

    SwsContextPtr sws_;
    int swsWidth_ = 0;
    int swsHeight_ = 0;
    AVPixelFormat swsFormat_ = AV_PIX_FMT_NONE;
    YuvColour swsColour_;

    AVBufferPoolPtr pool_;
    size_t poolSize_ = 0;
};
