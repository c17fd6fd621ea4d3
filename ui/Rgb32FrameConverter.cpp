#include "ui/PreviewFrameScaler.h"

#include "platform/media/AVUtils.h"
#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/StreamTypes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kShrinkFactor = 2; // below this the full picture costs little more than a scaled one

uint32_t EvenUp(double value)
{
    const auto rounded = static_cast<uint32_t>(std::ceil(value));
    return std::max<uint32_t>(2, (rounded + 1) / 2 * 2);
}
} // namespace

void PreviewFrameScaler::FitSize(uint32_t frameWidth, uint32_t frameHeight, uint32_t viewWidth, uint32_t viewHeight,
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
    if (scale * kShrinkFactor > 1.0) {
        return;
    }
    *width = std::min(frameWidth, EvenUp(frameWidth * scale));
    *height = std::min(frameHeight, EvenUp(frameHeight * scale));
}

HRESULT PreviewFrameScaler::Prepare(DecodedSample* frame, uint32_t viewWidth, uint32_t viewHeight, bool nv12Wanted)
{
    GUARD_CONDITION(frame != nullptr && frame->sample != nullptr && frame->mediaType != nullptr, E_POINTER);
    const MediaType& type = *frame->mediaType;
    GUID subtype {};
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    int32_t stride = 0;
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_HR(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &frameWidth, &frameHeight));
    GUARD_HR(ReadDefaultStride(&type, &stride));
    const bool nv12 = subtype == MFVideoFormat_NV12;
    GUARD_CONDITION(nv12 || subtype == MFVideoFormat_RGB32, MF_E_INVALIDMEDIATYPE);

    uint32_t width = 0;
    uint32_t height = 0;
    FitSize(frameWidth, frameHeight, viewWidth, viewHeight, &width, &height);
    const GUID target = nv12 && nv12Wanted ? MFVideoFormat_NV12 : MFVideoFormat_RGB32;
    if (width == frameWidth && height == frameHeight && target == subtype) {
        return S_OK;
    }

    std::shared_ptr<MediaBuffer> input;
    GUARD_HR(frame->sample->ConvertToContiguousBuffer(&input));
    const bool is2D = input->Is2D();
    ScopedBufferLock locked(*input, is2D ? ScopedBufferLock::Kind::TwoD : ScopedBufferLock::Kind::Linear);
    GUARD_HR(locked.Result());
    const int32_t pitch = is2D ? locked.Pitch() : stride;
    // Both kinds the reader makes are top-down; the view of them below is too.
    GUARD_CONDITION(pitch > 0, MF_E_INVALIDMEDIATYPE);
    const auto rowPitch = static_cast<size_t>(pitch);
    const size_t rows = nv12 ? Nv12Rows(frameHeight) : frameHeight;
    GUARD_CONDITION(rowPitch * rows <= input->GetCurrentLength(), MF_E_INVALIDMEDIATYPE);

    AVFramePtr view(av_frame_alloc());
    GUARD_CONDITION(view != nullptr, E_OUTOFMEMORY);
    view->width = static_cast<int>(frameWidth);
    view->height = static_cast<int>(frameHeight);
    view->format = nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
    view->data[0] = locked.Data();
    view->linesize[0] = pitch;
    if (nv12) {
        view->data[1] = locked.Data() + rowPitch * frameHeight;
        view->linesize[1] = pitch;
        // The reader's own reading of the picture's colour, so that an RGB32
        // picture looks as the GL shader would have shown it.
        const YuvColour colour = ChooseYuvColour(AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_NV12,
                                                 static_cast<int>(frameHeight));
        view->colorspace = AVColorSpaceFor(static_cast<MFVideoTransferMatrix>(
            MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, static_cast<uint32_t>(colour.matrix))));
        view->color_range = AVColorRangeFor(static_cast<MFNominalRange>(
            MFGetAttributeUINT32(type, MF_MT_VIDEO_NOMINAL_RANGE, static_cast<uint32_t>(colour.range))));
    }

    if (converter == nullptr || converterSubtype != target) {
        VideoOutputFormat format;
        format.subtype = target;
        converter = std::make_unique<VideoConverter>(format);
        converterSubtype = target;
        layoutType.reset();
    }
    std::shared_ptr<MediaBuffer> output;
    bool changed = false;
    GUARD_HR(converter->ConvertScaled(*view, width, height, &output, &changed));
    if (changed || layoutType == nullptr) {
        GUARD_HR(MakeVideoOutputType(converter->Format(), &layoutType));
    }

    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(output)));
    int64_t time = 0;
    if (SUCCEEDED(frame->sample->GetSampleTime(&time))) {
        sample->SetSampleTime(time);
    }
    int64_t duration = 0;
    if (SUCCEEDED(frame->sample->GetSampleDuration(&duration))) {
        sample->SetSampleDuration(duration);
    }
    frame->sample = std::move(sample);
    frame->layoutType = layoutType;
    return S_OK;
}
