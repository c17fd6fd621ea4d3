/*
 * Converts decoded frames into pictures of the output format that format_ describes: BGRA (RGB32),
 * NV12 or I420. Each picture is written into a pooled buffer laid out by OutputLayout. Frames that
 * HdrToneMapper reports as needing it are tone-mapped into toneMapped_ first, and that frame is
 * released after each conversion. Convert and ConvertScaled follow the frame's size, or a size
 * FitSize chose, and update format_ with the new size and colour, reporting through changed when
 * the output type moves. ConvertFitted instead holds format_ to a fixed size and letterboxes
 * frames into it. One swscale context is cached in sws_ with its keys and rebuilt only when size,
 * source format or colour change, and the pool is rebuilt only when the picture size does.
 */
#include "platform/media/VideoConverter.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kShrinkFactor = 2; // below this the whole picture costs little more than a smaller one

// Rounds up to a whole pixel, then up to the next even number, and never returns less than 2. For
// example, 359.2 gives 360, 361 gives 362 and 0.4 gives 2.
uint32_t EvenUp(double value)
{
    const auto rounded = static_cast<uint32_t>(std::ceil(value));
    return std::max<uint32_t>(2, (rounded + 1) / 2 * 2);
}

bool SameColour(const YuvColour& a, const YuvColour& b)
{
    return a.matrix == b.matrix && a.range == b.range && a.primaries == b.primaries &&
           a.transfer == b.transfer;
}

// Any subtype other than NV12 and I420 is treated as BGRA.
AVPixelFormat TargetFormat(const GUID& subtype)
{
    if (subtype == MFVideoFormat_NV12) {
        return AV_PIX_FMT_NV12;
    }
    return subtype == MFVideoFormat_I420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA;
}

// Pictures whose bytes are already the target's: yuvj420p differs from
// yuv420p only in its range tag, which the colour carries.
bool SameLayout(AVPixelFormat source, AVPixelFormat target)
{
    return source == target || (source == AV_PIX_FMT_YUVJ420P && target == AV_PIX_FMT_YUV420P);
}

// Fills the last column and row of each 4:2:0 plane that an even-sized
// conversion left unwritten with their neighbours.
void RepeatOddEdges(uint8_t* const planes[4], const int strides[4], int width, int height)
{
    // For width 5, the luma plane has columns 0 to 3 written, so column 4 copies column 3. The
    // chroma planes are 3 wide with 2 written, so column 2 copies column 1. Heights work the same
    // way in the loop below.
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? width : (width + 1) / 2;
        const int h = plane == 0 ? height : (height + 1) / 2;
        const int writtenWidth = plane == 0 ? width / 2 * 2 : width / 2;
        const int writtenHeight = plane == 0 ? height / 2 * 2 : height / 2;
        for (int y = 0; y < writtenHeight; ++y) {
            uint8_t* row = planes[plane] + static_cast<ptrdiff_t>(y) * strides[plane];
            for (int x = writtenWidth; x < w; ++x) {
                row[x] = row[writtenWidth - 1];
            }
        }
        // Rows are copied only after the columns are filled, so each copied row already has its
        // right edge, which covers the bottom-right corner as well.
        for (int y = writtenHeight; y < h; ++y) {
            std::memcpy(planes[plane] + static_cast<ptrdiff_t>(y) * strides[plane],
                        planes[plane] + static_cast<ptrdiff_t>(writtenHeight - 1) * strides[plane],
                        static_cast<size_t>(w));
        }
    }
}

// Palette formats also count as RGB, so like RGB sources they are treated as full range when
// converted to YUV.
bool IsRgb(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor != nullptr &&
           (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
}

// The pool uses this when the caller passes no allocator; the opaque pointer is not used.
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

// The frame size is kept when any size is zero, or when the larger of the two view-to-frame ratios
// is above 1/kShrinkFactor.
void VideoConverter::FitSize(uint32_t frameWidth, uint32_t frameHeight, uint32_t viewWidth, uint32_t viewHeight,
                             uint32_t* width, uint32_t* height)
{
    *width = frameWidth;
    *height = frameHeight;
    if (viewWidth == 0 || viewHeight == 0 || frameWidth == 0 || frameHeight == 0) {
        return;
    }
    // The larger factor: the side that meets the view first keeps enough pixels for it
    // whichever way the picture is turned or letterboxed.
    const double scale = std::max(static_cast<double>(viewWidth) / frameWidth,
                                  static_cast<double>(viewHeight) / frameHeight);
    // For example, a 4000×2000 frame shown in a 1000×400 view has ratios 0.25 and 0.2, so scale is
    // 0.25. That gives 1000×500, which is still at most the frame size.
    if (scale * kShrinkFactor > 1.0) {
        return;
    }
    *width = std::min(frameWidth, EvenUp(frameWidth * scale));
    *height = std::min(frameHeight, EvenUp(frameHeight * scale));
}

HRESULT VideoConverter::PrepareScaler(const AVFrame& frame, int width, int height, int outWidth,
                                      int outHeight, const YuvColour& colour, const YuvColour& outColour)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(frame.format);
    // The cached context is reused while the sizes, the source format and both colours match. If
    // building a context fails, sws_ is left null, so the next call tries again.
    if (sws_ && swsWidth_ == width && swsHeight_ == height && swsOutWidth_ == outWidth &&
        swsOutHeight_ == outHeight && swsFormat_ == sourceFormat && SameColour(swsColour_, colour) &&
        SameColour(swsOutColour_, outColour)) {
        return S_OK;
    }
    const AVPixelFormat target = TargetFormat(format_.subtype);
    // Same size in and out: the flags only pick the conversion's rounding,
    // and bicubic matches what the ffmpeg tool uses. An RGB picture made
    // 4:2:0 has its chroma averaged over each 2 × 2 block instead, as the
    // writer's own RGB converters do; so is a picture made smaller.
    const bool shrinks = outWidth != width || outHeight != height;
    const int flags = shrinks || (target == AV_PIX_FMT_YUV420P && IsRgb(sourceFormat)) ? SWS_AREA : SWS_BICUBIC;
    sws_.reset(sws_getContext(width, height, sourceFormat, outWidth, outHeight, target, flags, nullptr,
                              nullptr, nullptr));
    if (!sws_) {
        LogMessage("Cannot convert pictures from %s\n", av_get_pix_fmt_name(sourceFormat));
        GUARD_HR(MF_E_INVALIDMEDIATYPE);
    }
    // The BGRA path passes the source colour to SetSwsColour; outColour is not used on that path.
    if (target != AV_PIX_FMT_BGRA) {
        // YUV output keeps the source's matrix and range; only the layout and
        // depth change. An RGB source is full range by nature.
        const int* table = SwsCoefficients(colour.matrix);
        const int sourceRange = IsRgb(sourceFormat) ? 1 : SwsRange(colour.range);
        // Brightness 0 with contrast and saturation at 1.0 in 16.16 fixed point leaves the levels
        // exactly as the two matrices give them.
        constexpr int kUnity = 1 << 16;
        sws_setColorspaceDetails(sws_.get(), table, sourceRange, SwsCoefficients(outColour.matrix),
                                 SwsRange(outColour.range), 0, kUnity, kUnity);
    } else {
        GUARD_HR(SetSwsColour(sws_.get(), colour, true));
    }
    // The keys are stored only once the context and its colour are both set, so a call that failed
    // part-way does not leave keys describing a context it never finished.
    swsWidth_ = width;
    swsHeight_ = height;
    swsOutWidth_ = outWidth;
    swsOutHeight_ = outHeight;
    swsFormat_ = sourceFormat;
    swsColour_ = colour;
    swsOutColour_ = outColour;
    return S_OK;
}

HRESULT VideoConverter::Convert(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer, bool* changed)
{
    // The output keeps the frame's own size.
    GUARD_CONDITION(frame.width > 0 && frame.height > 0, E_UNEXPECTED);
    return ConvertScaled(frame, static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height), buffer,
                         changed);
}

HRESULT VideoConverter::ConvertScaled(const AVFrame& frame, uint32_t width, uint32_t height,
                                      std::shared_ptr<MediaBuffer>* buffer, bool* changed)
{
    GUARD_CONDITION(frame.width > 0 && frame.height > 0 && width > 0 && height > 0, E_UNEXPECTED);
    // Frames that need no tone-mapping go straight to ConvertPicture.
    if (!HdrToneMapper::Needed(frame)) {
        return ConvertPicture(frame, width, height, buffer, changed);
    }
    // Made smaller before the tone-map: its cost goes with the pixels it maps.
    GUARD_HR(ToneMap(frame, width, height));
    // The result is held so that toneMapped_ is released whether the conversion succeeds or fails,
    // dropping its reference before the next frame arrives.
    const HRESULT hr = ConvertPicture(*toneMapped_, width, height, buffer, changed);
    av_frame_unref(toneMapped_.get());
    return hr;
}

HRESULT VideoConverter::ToneMap(const AVFrame& frame, uint32_t width, uint32_t height)
{
    // The mapper and its output frame are created on first use and then kept for later frames.
    if (!toneMapper_) {
        toneMapper_ = std::make_unique<HdrToneMapper>();
        toneMapped_.reset(av_frame_alloc());
        GUARD_CONDITION(toneMapped_ != nullptr, E_OUTOFMEMORY);
    }
    GUARD_HR(toneMapper_->Map(frame, width, height, toneMapped_.get()));
    return S_OK;
}

HRESULT VideoConverter::ConvertPicture(const AVFrame& frame, uint32_t width, uint32_t height,
                                       std::shared_ptr<MediaBuffer>* buffer, bool* changed)
{
    const YuvColour colour = ChooseYuvColour(frame);
    const bool scaled = width != static_cast<uint32_t>(frame.width) || height != static_cast<uint32_t>(frame.height);
    *changed = width != format_.width || height != format_.height || !SameColour(colour, format_.colour);
    VideoOutputFormat next = format_;
    next.width = width;
    next.height = height;
    next.colour = colour;
    format_ = next;
    Picture picture;
    GUARD_HR(NewPicture(&picture));
    const AVPixelFormat target = TargetFormat(format_.subtype);
    // There are four paths. A size change scales. An identical layout is copied. A 4:2:0 output of
    // odd size converts its even part and repeats the edge. Anything else is converted at the same
    // size.
    if (scaled) {
        GUARD_HR(PrepareScaler(frame, frame.width, frame.height, static_cast<int>(width), static_cast<int>(height),
                               colour, colour));
        GUARD_HR(AVCheck(sws_scale(sws_.get(), frame.data, frame.linesize, 0, frame.height, picture.planes, picture.strides),
                         "sws_scale"));
    } else if (SameLayout(static_cast<AVPixelFormat>(frame.format), target)) {
        // Already in the output format: a copy is exact, and swscale's own
        // copy of NV12 leaves chroma rows unwritten.
        av_image_copy(picture.planes, picture.strides, const_cast<const uint8_t**>(frame.data), frame.linesize, target,
                      frame.width, frame.height);
    } else if (target == AV_PIX_FMT_YUV420P && (frame.width % 2 != 0 || frame.height % 2 != 0) &&
               frame.width > 1 && frame.height > 1) {
        // swscale subsamples an odd width or height at a ratio just off 2:1,
        // which shifts the chroma across the picture. The even part is
        // converted on its own and the odd edge repeats its neighbour.
        const int evenWidth = frame.width / 2 * 2;
        const int evenHeight = frame.height / 2 * 2;
        // The check that width and height exceed 1 keeps this even part from being empty, since a
        // width of 1 would give 0 here.
        GUARD_HR(PrepareScaler(frame, evenWidth, evenHeight, evenWidth, evenHeight, colour, colour));
        GUARD_HR(AVCheck(sws_scale(sws_.get(), frame.data, frame.linesize, 0, evenHeight, picture.planes, picture.strides),
                         "sws_scale"));
        RepeatOddEdges(picture.planes, picture.strides, frame.width, frame.height);
    } else {
        GUARD_HR(PrepareScaler(frame, frame.width, frame.height, frame.width, frame.height, colour, colour));
        GUARD_HR(AVCheck(sws_scale(sws_.get(), frame.data, frame.linesize, 0, frame.height, picture.planes, picture.strides),
                         "sws_scale"));
    }
    *buffer = MediaBuffer::Wrap(std::move(picture.owner), picture.planes[0], picture.size, picture.size,
                                picture.strides[0], picture.rows);
    return S_OK;
}

// Takes a buffer from a pool sized by OutputLayout for the current format_, then points the plane
// pointers and strides into that buffer.
HRESULT VideoConverter::NewPicture(Picture* picture)
{
    int32_t stride = 0;
    uint32_t size = 0;
    GUARD_HR(OutputLayout(format_, &stride, &size));
    // The pool is rebuilt only when the picture size changes, so a run of same-sized frames reuses
    // its buffers.
    if (!pool_ || poolSize_ != size) {
        pool_.reset(av_buffer_pool_init2(size, allocatorOpaque_, allocator_, nullptr));
        GUARD_CONDITION(pool_ != nullptr, E_OUTOFMEMORY);
        poolSize_ = size;
    }
    AVBufferRef* memory = av_buffer_pool_get(pool_.get());
    GUARD_CONDITION(memory != nullptr, E_OUTOFMEMORY);
    // The shared owner holds the pool reference. When its last copy is dropped, the reference is
    // unreffed and the memory goes back to the pool.
    picture->owner = std::shared_ptr<void>(memory, [](void* p) {
        auto* reference = static_cast<AVBufferRef*>(p);
        av_buffer_unref(&reference);
    });
    const uint32_t height = format_.height;
    picture->size = size;
    picture->planes[0] = memory->data;
    picture->strides[0] = stride;
    picture->rows = height;
    // NV12 keeps its interleaved chroma at the full stride, starting right after the luma rows.
    if (format_.subtype == MFVideoFormat_NV12) {
        picture->planes[1] = memory->data + static_cast<size_t>(stride) * height;
        picture->strides[1] = stride;
        picture->rows = Nv12Rows(height);
    } else if (format_.subtype == MFVideoFormat_I420) {
        // The chroma planes follow the luma at half its stride, U then V.
        picture->planes[1] = memory->data + static_cast<size_t>(stride) * height;
        // For example, with stride 2048 and height 1081, U starts 2048×1081 bytes in and holds 541
        // rows of 1024 bytes, so V starts 553984 bytes after U.
        picture->planes[2] = picture->planes[1] + static_cast<size_t>(stride / 2) * ((height + 1) / 2);
        picture->strides[1] = stride / 2;
        picture->strides[2] = stride / 2;
        picture->rows = Nv12Rows(height);
    }
    return S_OK;
}

// Keeps the output type fixed: a frame of another size or colour is fitted into it rather than
// changing it.
HRESULT VideoConverter::ConvertFitted(const AVFrame& frame, const VideoOutputFormat& fixed,
                                      std::shared_ptr<MediaBuffer>* buffer)
{
    GUARD_CONDITION(frame.width > 0 && frame.height > 0 && fixed.width > 0 && fixed.height > 0, E_UNEXPECTED);
    // Only size and colour may differ from the current format, because the subtype decides the
    // buffer layout and the scaler's target.
    GUARD_CONDITION(fixed.subtype == format_.subtype, E_INVALIDARG);
    const AVFrame* source = &frame;
    if (HdrToneMapper::Needed(frame)) {
        // The frame is tone-mapped at its full size here, because FitPicture does the scaling
        // afterwards.
        GUARD_HR(ToneMap(frame, static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height)));
        source = toneMapped_.get();
    }
    format_ = fixed;
    HRESULT hr = S_OK;
    if (static_cast<uint32_t>(source->width) == fixed.width && static_cast<uint32_t>(source->height) == fixed.height &&
        SameColour(ChooseYuvColour(*source), fixed.colour)) {
        // The pictures of the kept size take the usual road, exact where it is.
        bool changed = false;
        // format_ already equals fixed at this point, so changed comes back false and is
        // discarded.
        hr = ConvertPicture(*source, fixed.width, fixed.height, buffer, &changed);
    } else {
        hr = FitPicture(*source, buffer);
    }
    if (source != &frame) {
        av_frame_unref(toneMapped_.get());
    }
    return hr;
}

HRESULT VideoConverter::FitPicture(const AVFrame& frame, std::shared_ptr<MediaBuffer>* buffer)
{
    Picture picture;
    GUARD_HR(NewPicture(&picture));
    const int width = static_cast<int>(format_.width);
    const int height = static_cast<int>(format_.height);
    const bool yuv = format_.subtype != MFVideoFormat_RGB32;

    // Black first, in the output's range: what the picture does not cover.
    const uint8_t blackLuma = format_.colour.range == MFNominalRange_0_255 ? 0 : 16;
    constexpr uint8_t kNeutralChroma = 128;
    if (yuv) {
        std::memset(picture.planes[0], blackLuma, static_cast<size_t>(picture.strides[0]) * height);
        // Chroma has half the rows, rounded up. Filling it with 128 gives neutral chroma in NV12's
        // single plane and in both of I420's planes.
        const size_t chromaRows = static_cast<size_t>(height + 1) / 2;
        for (int plane = 1; plane < 3 && picture.planes[plane] != nullptr; ++plane) {
            std::memset(picture.planes[plane], kNeutralChroma, static_cast<size_t>(picture.strides[plane]) * chromaRows);
        }
    } else {
        constexpr uint32_t kOpaqueBlack = 0xFF000000u; // BGRA in memory order B, G, R, A
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.planes[0] + static_cast<ptrdiff_t>(y) * picture.strides[0]);
            std::fill(row, row + width, kOpaqueBlack);
        }
    }

    // The picture's shape on screen, pixel aspect included, fitted into the output's.
    AVRational frameAspect = frame.sample_aspect_ratio;
    if (frameAspect.num <= 0 || frameAspect.den <= 0) {
        frameAspect = AVRational {1, 1};
    }
    // shown is the frame's display aspect: its width times its pixel aspect, over its height. A
    // 1440×1080 frame with square pixels gives 1.333.
    const double shown = double(frame.width) * av_q2d(frameAspect) / frame.height;
    const double outputAspect = format_.pixelAspect.num > 0 && format_.pixelAspect.den > 0 ? av_q2d(format_.pixelAspect) : 1.0;
    // Even sizes and offsets keep the chroma planes aligned with the luma.
    auto even = [](double value, int limit) {
        const int rounded = static_cast<int>(std::lround(value / 2)) * 2;
        return std::clamp(rounded, 2, std::max(2, limit / 2 * 2));
    };
    int fitWidth = width / 2 * 2;
    // Full width is tried first, giving the height that keeps the frame's shape. If that height is
    // more than the output has, the full height is kept and the width shrinks instead. For
    // example, fitting 1440×1080 (4:3) into 1920×1080 with square pixels would need 1440 rows, so
    // the fit becomes 1440×1080.
    int fitHeight = even(width * outputAspect / shown, height);
    if (width * outputAspect / shown > height) {
        fitHeight = height / 2 * 2;
        fitWidth = even(height * shown / outputAspect, width);
    }
    GUARD_CONDITION(fitWidth <= width && fitHeight <= height, E_UNEXPECTED);
    // Dividing by 4 and multiplying by 2 halves the spare space and rounds down to even, so the
    // chroma offsets stay whole. For example, 480 spare columns give left 240.
    const int left = (width - fitWidth) / 4 * 2;
    const int top = (height - fitHeight) / 4 * 2;

    uint8_t* planes[4] = {};
    if (yuv) {
        planes[0] = picture.planes[0] + static_cast<ptrdiff_t>(top) * picture.strides[0] + left;
        // NV12 stores two bytes per chroma sample, so its byte offset equals the luma offset,
        // while I420's planes take half. BGRA moves four bytes per pixel.
        const int chromaLeft = format_.subtype == MFVideoFormat_NV12 ? left : left / 2;
        for (int plane = 1; plane < 3 && picture.planes[plane] != nullptr; ++plane) {
            planes[plane] = picture.planes[plane] + static_cast<ptrdiff_t>(top / 2) * picture.strides[plane] + chromaLeft;
        }
    } else {
        planes[0] = picture.planes[0] + static_cast<ptrdiff_t>(top) * picture.strides[0] + left * 4;
    }
    // The scaler converts from the frame's own colour to the output's colour, so a frame whose
    // colour differs from fixed is converted into it.
    GUARD_HR(PrepareScaler(frame, frame.width, frame.height, fitWidth, fitHeight, ChooseYuvColour(frame),
                           format_.colour));
    // The offset plane pointers, combined with the full strides, make swscale write only the
    // fitted rectangle and leave the black border in place.
    GUARD_HR(AVCheck(sws_scale(sws_.get(), frame.data, frame.linesize, 0, frame.height, planes, picture.strides),
                     "sws_scale"));
    *buffer = MediaBuffer::Wrap(std::move(picture.owner), picture.planes[0], picture.size, picture.size,
                                picture.strides[0], picture.rows);
    return S_OK;
}
