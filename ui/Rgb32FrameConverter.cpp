/*
 * Turns an NV12 frame into an RGB32 one without copying its input: the locked buffer's planes are
 * wrapped in an AVFrame view, given a colour matrix and range, and passed to a VideoConverter made
 * on first use. The result goes into a new sample carrying the old one's time and duration, and
 * the output type is remade only when the converter reports a new format or none exists yet.
 */
#include "ui/Rgb32FrameConverter.h"

#include "platform/media/AVUtils.h"
#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/StreamTypes.h"

HRESULT Rgb32FrameConverter::Convert(DecodedSample* frame)
{
    GUARD_CONDITION(frame != nullptr && frame->sample != nullptr && frame->mediaType != nullptr, E_POINTER);
    const MediaType& type = *frame->LayoutType();
    GUID subtype {};
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    int32_t stride = 0;
    GUARD_HR(type.GetGUID(MF_MT_SUBTYPE, &subtype));
    GUARD_HR(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &frameWidth, &frameHeight));
    GUARD_HR(ReadDefaultStride(&type, &stride));
    // The subtype, size and stride are read first, so a frame whose type lacks them fails even if
    // it is not NV12.
    if (subtype != MFVideoFormat_NV12) {
        return S_OK;
    }

    std::shared_ptr<MediaBuffer> input;
    GUARD_HR(frame->sample->ConvertToContiguousBuffer(&input));
    const bool is2D = input->Is2D();
    ScopedBufferLock locked(*input, is2D ? ScopedBufferLock::Kind::TwoD : ScopedBufferLock::Kind::Linear);
    GUARD_HR(locked.Result());
    // A 2D buffer gives its own pitch; a linear one uses the type's default stride.
    const int32_t pitch = is2D ? locked.Pitch() : stride;
    // Both kinds the reader makes are top-down; the view of them below is too.
    GUARD_CONDITION(pitch > 0, MF_E_INVALIDMEDIATYPE);
    const auto rowPitch = static_cast<size_t>(pitch);
    const size_t rows = Nv12Rows(frameHeight);
    // The buffer must hold every row at this pitch before the view below reads from it.
    GUARD_CONDITION(rowPitch * rows <= input->GetCurrentLength(), MF_E_INVALIDMEDIATYPE);

    AVFramePtr view(av_frame_alloc());
    GUARD_CONDITION(view != nullptr, E_OUTOFMEMORY);
    view->width = static_cast<int>(frameWidth);
    view->height = static_cast<int>(frameHeight);
    view->format = AV_PIX_FMT_NV12;
    view->data[0] = locked.Data();
    view->linesize[0] = pitch;
    // The chroma plane starts right after the luma rows at the same pitch: pitch 1920 and height
    // 1080 put it at byte 2,073,600.
    view->data[1] = locked.Data() + rowPitch * frameHeight;
    view->linesize[1] = pitch;
    // The picture's own colour, read at its own height as the GL shader
    // reads it, so that the RGB32 picture looks as GL would have shown it.
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    GUARD_HR(MFGetAttributeSize(*frame->mediaType, MF_MT_FRAME_SIZE, &pictureWidth, &pictureHeight));
    const YuvColour colour = ChooseYuvColour(AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_NV12,
                                             static_cast<int>(pictureHeight));
    // The type's own matrix and range win; the height-based choice is used only when the attribute
    // is absent.
    view->colorspace = AVColorSpaceFor(static_cast<MFVideoTransferMatrix>(
        MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, static_cast<uint32_t>(colour.matrix))));
    view->color_range = AVColorRangeFor(static_cast<MFNominalRange>(
        MFGetAttributeUINT32(type, MF_MT_VIDEO_NOMINAL_RANGE, static_cast<uint32_t>(colour.range))));

    if (converter == nullptr) {
        VideoOutputFormat format;
        format.subtype = MFVideoFormat_RGB32;
        converter = std::make_unique<VideoConverter>(format);
    }
    std::shared_ptr<MediaBuffer> output;
    bool changed = false;
    GUARD_HR(converter->Convert(*view, &output, &changed));
    if (changed || layoutType == nullptr) {
        GUARD_HR(MakeVideoOutputType(converter->Format(), &layoutType));
    }

    std::shared_ptr<MediaSample> sample;
    GUARD_HR(MFCreateSample(&sample));
    GUARD_HR(sample->AddBuffer(std::move(output)));
    int64_t time = 0;
    // Time and duration are copied only when the source sample has them.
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
