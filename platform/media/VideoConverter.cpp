#include "platform/media/VideoConverter.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

bool SameColour(const YuvColour& a, const YuvColour& b)
{
    return a.matrix == b.matrix && a.range == b.range;
}

AVBufferRef* AllocateWithFFmpeg(void* /*opaque*/, size_t size)
{
    return av_buffer_alloc(size);
}

} // namespace

VideoConverter::VideoConverter(const VideoOutputFormat& format, Allocator allocator, void* allocatorOpaque)
    : format_(format),
      allocator_(allocator != nullptr ? allocator : &AllocateWithFFmpeg),
      allocatorOpaque_(allocatorOpaque)
{
}

HRESULT VideoConverter::PrepareScaler(const AVFrame& frame, const YuvColour& colour)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(frame.format);
    if (sws_ && swsWidth_ == frame.width && swsHeight_ == frame.height && swsFormat_ == sourceFormat &&
        SameColour(swsColour_, colour)) {
        return S_OK;
    }
    const bool nv12 = format_.subtype == MFVideoFormat_NV12;
    const AVPixelFormat target = nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
    // Same size in and out: the flags only pick the conversion's rounding,
    // and bicubic matches what the ffmpeg tool uses.
    sws_.reset(sws_getContext(frame.width, frame.height, sourceFormat, frame.width, frame.height, target,
                              SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws_) {
        LogMessage("Cannot convert pictures from %s\n", av_get_pix_fmt_name(sourceFormat));
        GUARD_HR(MF_E_INVALIDMEDIATYPE);
    }
    if (nv12) {
        // NV12 keeps the source's matrix and range; only the layout changes.
        const int* table = SwsCoefficients(colour.matrix);
        const int range = SwsRange(colour.range);
        constexpr int kUnity = 1 << 16;
        sws_setColorspaceDetails(sws_.get(), table, range, table, range, 0, kUnity, kUnity);
    } else {
        GUARD_HR(SetSwsColour(sws_.get(), colour, true));
    }
    swsWidth_ = frame.width;
    swsHeight_ = frame.height;
    swsFormat_ = sourceFormat;
    swsColour_ = colour;
    return S_OK;
}

HRESULT VideoConverter::Convert(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer, bool* changed)
{
    GUARD_CONDITION(frame.width > 0 && frame.height > 0, E_UNEXPECTED);
    const YuvColour colour = ChooseYuvColour(frame);
    const auto width = static_cast<uint32_t>(frame.width);
    const auto height = static_cast<uint32_t>(frame.height);
    *changed = width != format_.width || height != format_.height || !SameColour(colour, format_.colour);
    VideoOutputFormat next = format_;
    next.width = width;
    next.height = height;
    next.colour = colour;
    int32_t stride = 0;
    uint32_t size = 0;
    GUARD_HR(OutputLayout(next, &stride, &size));
    format_ = next;

    if (!pool_ || poolSize_ != size) {
        pool_.reset(av_buffer_pool_init2(size, allocatorOpaque_, allocator_, nullptr));
        GUARD_CONDITION(pool_ != nullptr, E_OUTOFMEMORY);
        poolSize_ = size;
    }
    AVBufferRef* memory = av_buffer_pool_get(pool_.get());
    GUARD_CONDITION(memory != nullptr, E_OUTOFMEMORY);
    std::shared_ptr<void> owner(memory, [](void* p) {
        auto* reference = static_cast<AVBufferRef*>(p);
        av_buffer_unref(&reference);
    });
    uint8_t* planes[4] = {memory->data, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    uint32_t rows = height;
    if (format_.subtype == MFVideoFormat_NV12) {
        planes[1] = memory->data + static_cast<size_t>(stride) * height;
        strides[1] = stride;
        rows = Nv12Rows(height);
    }
    const AVPixelFormat target = format_.subtype == MFVideoFormat_NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
    if (frame.format == target) {
        // Already in the output format: a copy is exact, and swscale's own
        // copy of NV12 leaves chroma rows unwritten.
        av_image_copy(planes, strides, const_cast<const uint8_t**>(frame.data), frame.linesize, target,
                      frame.width, frame.height);
    } else {
        GUARD_HR(PrepareScaler(frame, colour));
        GUARD_HR(AVCheck(sws_scale(sws_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides),
                         "sws_scale"));
    }
    *buffer = MediaBuffer::Wrap(std::move(owner), memory->data, size, size, stride, rows);
    return S_OK;
}
