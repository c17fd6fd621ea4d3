/*
 * Turns the frames of one sink-writer video stream into encoder pictures and passes them to the
 * muxer. Open checks both media types, builds the encoder context and adds its stream, then plans
 * any crop or scale and allocates frame_, borrowed_ and, when scaling, scaler_ and unscaled_.
 * Write takes one contiguous buffer per sample and converts RGB32 into frame_ (through unscaled_
 * when scaling), or scales or lends the I420 planes. It then stamps a strictly rising pts and
 * encodes. Open sets muxer_ only once every other step has succeeded, and Write and Finish refuse
 * to run while it is null.
 */
#include "platform/media/VideoStreamWriter.h"

#include "platform/media/AVOptions.h"
#include "platform/media/Encoder.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/Muxer.h"
#include "platform/media/ScopedBufferLock.h"

#include <libyuv/convert_from_argb.h>

#include <cstdlib>

namespace {
// Used for the RGB32 default stride and for the bytes the last converted row needs.
constexpr uint32_t kBytesPerRgb32Pixel = 4;

// Maps a Media Foundation H.264 profile to the encoder's "profile" option; null means the option
// is left unset.
const char* X264ProfileName(uint32_t profile)
{
    switch (profile) {
    case eAVEncH264VProfile_Base: return "baseline";
    case eAVEncH264VProfile_Main: return "main";
    case eAVEncH264VProfile_High: return "high";
    default: return nullptr;
    }
}
} // namespace

// Example: input 1921 × 1081 to output 1920 × 1080 crops, converting 1920 × 1080 with no scale;
// 1281 × 721 to 1920 × 1080 converts 1280 × 720 and scales it up.
HRESULT VideoStreamWriter::PlanInput(uint32_t inputWidth, uint32_t inputHeight,
                                     uint32_t outputWidth, uint32_t outputHeight, Plan* plan)
{
    GUARD_CONDITION(plan != nullptr, E_POINTER);
    const bool crop = (inputWidth == outputWidth || inputWidth == outputWidth + 1) &&
                      (inputHeight == outputHeight || inputHeight == outputHeight + 1);
    plan->convertWidth = crop ? outputWidth : inputWidth / 2 * 2;
    plan->convertHeight = crop ? outputHeight : inputHeight / 2 * 2;
    plan->scale = !crop;
    // A 1-pixel side that is not cropped rounds down to 0, e.g. input width 1 for output width 2,
    // and is refused here.
    GUARD_CONDITION(plan->convertWidth > 0 && plan->convertHeight > 0, MF_E_INVALIDMEDIATYPE);
    return S_OK;
}

// Absent or Unknown tags stay unspecified for ChooseYuvColour to settle; primaries and transfer
// given by the input then replace what it chose.
YuvColour VideoStreamWriter::InputColour(const MediaType& inputType, uint32_t height)
{
    // The picture goes back to YUV with the matrix and range it came from, so
    // the round trip through RGB keeps its colours.
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    uint32_t value = 0;
    if (SUCCEEDED(inputType.GetUINT32(MF_MT_YUV_MATRIX, &value)) &&
        value != MFVideoTransferMatrix_Unknown) {
        space = AVColorSpaceFor(static_cast<MFVideoTransferMatrix>(value));
    }
    if (SUCCEEDED(inputType.GetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, &value)) &&
        value != MFNominalRange_Unknown) {
        range = AVColorRangeFor(static_cast<MFNominalRange>(value));
    }
    YuvColour colour = ChooseYuvColour(space, range, AV_PIX_FMT_YUV420P, static_cast<int>(height));
    if (SUCCEEDED(inputType.GetUINT32(MF_MT_VIDEO_PRIMARIES, &value)) &&
        value != MFVideoPrimaries_Unknown) {
        colour.primaries = static_cast<MFVideoPrimaries>(value);
    }
    if (SUCCEEDED(inputType.GetUINT32(MF_MT_TRANSFER_FUNCTION, &value)) &&
        value != MFVideoTransFunc_Unknown) {
        colour.transfer = static_cast<MFVideoTransferFunction>(value);
    }
    return colour;
}

HRESULT VideoStreamWriter::Open(const MediaType& outputType, const MediaType& inputType,
                                const Encoder& encoder, Muxer* muxer)
{
    GUARD_CONDITION(muxer != nullptr, E_POINTER);
    GUID subtype = GUID_NULL;
    GUARD_HR(inputType.GetGUID(MF_MT_SUBTYPE, &subtype));
    // Only these two inputs are handled: Write sends I420 to TakePlanar and everything else
    // through the RGB32 conversion.
    GUARD_CONDITION(subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_I420,
                    MF_E_INVALIDMEDIATYPE);
    const bool planar = subtype == MFVideoFormat_I420;
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    GUARD_HR(MFGetAttributeSize(inputType, MF_MT_FRAME_SIZE, &inputWidth, &inputHeight));
    uint32_t width = 0;
    uint32_t height = 0;
    GUARD_HR(MFGetAttributeSize(outputType, MF_MT_FRAME_SIZE, &width, &height));
    // The eighth of INT32_MAX keeps the int casts below and width × 4 within int32.
    GUARD_CONDITION(inputWidth > 0 && inputHeight > 0 && inputWidth <= INT32_MAX / 8 &&
                        inputHeight <= INT32_MAX / 8,
                    MF_E_INVALIDMEDIATYPE);
    // 4:2:0 needs even sizes; the encoder refuses odd ones.
    GUARD_CONDITION(width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
                        width <= INT32_MAX / 8 && height <= INT32_MAX / 8,
                    MF_E_INVALIDMEDIATYPE);
    // I420 rounds the width up to even (1281 gives 1282) so that the chroma planes are whole
    // bytes; RGB32 takes 4 bytes a pixel.
    const int32_t defaultStride =
        static_cast<int32_t>(planar ? (inputWidth + 1) / 2 * 2 : inputWidth * kBytesPerRgb32Pixel);
    const int32_t stride = static_cast<int32_t>(
        MFGetAttributeUINT32(inputType, MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(defaultStride)));
    // The stride is stored as UINT32, so a negative (bottom-up) RGB32 stride comes back negative
    // after the cast; either way its size must cover a full row.
    GUARD_CONDITION(std::abs(static_cast<int64_t>(stride)) >= defaultStride, MF_E_INVALIDMEDIATYPE);
    // Planar rows run downwards, and the chroma rows are half a luma row apart.
    GUARD_CONDITION(!planar || (stride > 0 && stride % 2 == 0), MF_E_INVALIDMEDIATYPE);

    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 0;
    GUARD_HR(MFGetAttributeRatio(outputType, MF_MT_FRAME_RATE, &rateNumerator, &rateDenominator));
    // AVRational holds ints, so larger rates would not fit.
    GUARD_CONDITION(rateNumerator > 0 && rateDenominator > 0 && rateNumerator <= INT32_MAX &&
                        rateDenominator <= INT32_MAX,
                    MF_E_INVALIDMEDIATYPE);
    uint32_t aspectNumerator = 1;
    uint32_t aspectDenominator = 1;
    // A missing or zero pixel aspect means square pixels.
    if (FAILED(MFGetAttributeRatio(outputType, MF_MT_PIXEL_ASPECT_RATIO, &aspectNumerator,
                                   &aspectDenominator)) ||
        aspectNumerator == 0 || aspectDenominator == 0) {
        aspectNumerator = 1;
        aspectDenominator = 1;
    }
    const YuvColour colour = InputColour(inputType, inputHeight);

    GUARD_CONDITION(encoder.GetCodec()->type == AVMEDIA_TYPE_VIDEO, MF_E_INVALIDMEDIATYPE);
    // Every picture handed over is YUV420P, so the encoder must accept that format.
    GUARD_CONDITION(CodecOffers(encoder.GetCodec()->pix_fmts, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE), MF_E_INVALIDMEDIATYPE);
    codec_.reset(avcodec_alloc_context3(encoder.GetCodec()));
    GUARD_CONDITION(codec_ != nullptr, E_OUTOFMEMORY);
    AVCodecContext* c = codec_.get();
    c->width = static_cast<int>(width);
    c->height = static_cast<int>(height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = AVRational {static_cast<int>(rateNumerator), static_cast<int>(rateDenominator)};
    // One pts tick per frame: a rate of 30000/1001 gives a time base of 1001/30000.
    c->time_base = av_inv_q(c->framerate);
    // Stores the aspect in lowest terms, e.g. 64:48 becomes 4:3.
    av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, aspectNumerator,
              aspectDenominator, INT32_MAX);
    c->bit_rate = MFGetAttributeUINT32(outputType, MF_MT_AVG_BITRATE, 0);
    c->colorspace = AVColorSpaceFor(colour.matrix);
    c->color_range = AVColorRangeFor(colour.range);
    c->color_primaries = AVColorPrimariesFor(colour.primaries);
    c->color_trc = AVColorTransferFor(colour.transfer, colour.matrix);
    // Zero lets FFmpeg pick the thread count.
    c->thread_count = 0;

    AVOptions options;
    uint32_t profile = 0;
    if (SUCCEEDED(outputType.GetUINT32(MF_MT_MPEG2_PROFILE, &profile)) &&
        X264ProfileName(profile) != nullptr) {
        GUARD_HR(options.Set("profile", X264ProfileName(profile)));
    }
    // The stream is added before the input plan, so the encoder size is fixed first.
    GUARD_HR(muxer->AddStream(c, encoder, options.Address(), &stream_));
    stream_->sample_aspect_ratio = c->sample_aspect_ratio;
    stream_->avg_frame_rate = c->framerate;

    GUARD_HR(PlanInput(inputWidth, inputHeight, width, height, &plan_));
    colour_ = colour;
    // Used by ConvertRgb32ToI420 for matrices other than BT.601.
    coefficients_ = MakeRgb32ToI420Coefficients(colour);
    planarInput_ = planar;
    // I420 input with no scale needs no scaler: TakePlanar lends its planes as they are.
    if (plan_.scale && planar) {
        // The input planes are scaled straight into the encoder's picture.
        scaler_.reset(sws_getContext(static_cast<int>(plan_.convertWidth),
                                     static_cast<int>(plan_.convertHeight), AV_PIX_FMT_YUV420P,
                                     c->width, c->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr));
        GUARD_CONDITION(scaler_ != nullptr, E_FAIL);
    } else if (plan_.scale) {
        // RGB32 input that must be scaled is first converted at the convert size into unscaled_,
        // then scaled into frame_.
        unscaled_.reset(av_frame_alloc());
        GUARD_CONDITION(unscaled_ != nullptr, E_OUTOFMEMORY);
        unscaled_->format = AV_PIX_FMT_YUV420P;
        unscaled_->width = static_cast<int>(plan_.convertWidth);
        unscaled_->height = static_cast<int>(plan_.convertHeight);
        GUARD_HR(AVCheck(av_frame_get_buffer(unscaled_.get(), 0), "av_frame_get_buffer"));
        scaler_.reset(sws_getContext(unscaled_->width, unscaled_->height, AV_PIX_FMT_YUV420P, c->width,
                                     c->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                     nullptr));
        GUARD_CONDITION(scaler_ != nullptr, E_FAIL);
    }
    // frame_ is the output-size picture that RGB32 input is written into and that the I420 scaler
    // writes into.
    frame_.reset(av_frame_alloc());
    GUARD_CONDITION(frame_ != nullptr, E_OUTOFMEMORY);
    frame_->format = c->pix_fmt;
    frame_->width = c->width;
    frame_->height = c->height;
    GUARD_HR(AVCheck(av_frame_get_buffer(frame_.get(), 0), "av_frame_get_buffer"));
    // Only a shell; TakePlanar points its planes at the sample's memory.
    borrowed_.reset(av_frame_alloc());
    GUARD_CONDITION(borrowed_ != nullptr, E_OUTOFMEMORY);
    inputStride_ = stride;
    inputRows_ = inputHeight;
    muxer_ = muxer;
    return S_OK;
}

HRESULT VideoStreamWriter::ConvertInto(const uint8_t* data, uint32_t length)
{
    // The last row needs only the converted pixels and not a full stride. For example, stride
    // 7680, 1081 rows and convertWidth 1920 need 7680 × 1080 + 7680 = 8,302,080 bytes.
    const uint64_t pitch = static_cast<uint64_t>(std::abs(static_cast<int64_t>(inputStride_)));
    const uint64_t needed =
        pitch * (inputRows_ - 1) + uint64_t {plan_.convertWidth} * kBytesPerRgb32Pixel;
    GUARD_CONDITION(needed <= length, MF_E_BUFFERTOOSMALL);
    // A bottom-up picture: its top row is the last in memory.
    const uint8_t* top = inputStride_ < 0 ? data + pitch * (inputRows_ - 1) : data;
    // With no scale the conversion goes straight into the encoder's picture.
    AVFrame* converted = unscaled_ ? unscaled_.get() : frame_.get();
    if (colour_.matrix == MFVideoTransferMatrix_BT601) {
        // libyuv is the fastest here, but knows no other matrix.
        const auto convert =
            colour_.range == MFNominalRange_0_255 ? libyuv::ARGBToJ420 : libyuv::ARGBToI420;
        // The stride passed may be negative, which walks a bottom-up picture upwards from `top`.
        const int result = convert(top, inputStride_, converted->data[0], converted->linesize[0],
                                   converted->data[1], converted->linesize[1], converted->data[2],
                                   converted->linesize[2], static_cast<int>(plan_.convertWidth),
                                   static_cast<int>(plan_.convertHeight));
        // libyuv reports failure as a nonzero result.
        GUARD_CONDITION(result == 0, E_INVALIDARG);
        return S_OK;
    }
    ConvertRgb32ToI420(coefficients_, top, inputStride_, plan_.convertWidth, plan_.convertHeight,
                       converted->data[0], converted->linesize[0], converted->data[1],
                       converted->linesize[1], converted->data[2], converted->linesize[2]);
    return S_OK;
}

HRESULT VideoStreamWriter::ConvertRgb32(MediaBuffer& buffer)
{
    {
        // The lock is scoped so that the buffer is unlocked before scaling, which reads only
        // unscaled_.
        ScopedBufferLock lock(buffer);
        GUARD_HR(lock.Result());
        GUARD_HR(ConvertInto(lock.Data(), lock.CurrentLength()));
    }
    // Here scaler_ exists only when scaling, and unscaled_ was then allocated with it.
    if (scaler_) {
        GUARD_HR(AVCheck(sws_scale(scaler_.get(), unscaled_->data, unscaled_->linesize, 0,
                                   unscaled_->height, frame_->data, frame_->linesize),
                         "sws_scale"));
    }
    return S_OK;
}

HRESULT VideoStreamWriter::TakePlanar(const std::shared_ptr<MediaBuffer>& buffer, AVFrame** picture)
{
    ScopedBufferLock lock(*buffer);
    GUARD_HR(lock.Result());
    // Layout: the luma plane, then U, then V, each chroma plane with half the pitch and half the
    // rows rounded up. For example, stride 1920 and 1080 rows need 2,073,600 + 2 × 960 × 540 =
    // 3,110,400 bytes.
    const auto lumaPitch = static_cast<uint64_t>(inputStride_);
    const uint64_t chromaPitch = lumaPitch / 2;
    const uint64_t chromaRows = (inputRows_ + 1) / 2;
    const uint64_t needed = lumaPitch * inputRows_ + 2 * chromaPitch * chromaRows;
    GUARD_CONDITION(needed <= lock.CurrentLength(), MF_E_BUFFERTOOSMALL);
    uint8_t* planes[4] = {lock.Data(), lock.Data() + lumaPitch * inputRows_,
                          lock.Data() + lumaPitch * inputRows_ + chromaPitch * chromaRows, nullptr};
    int strides[4] = {inputStride_, inputStride_ / 2, inputStride_ / 2, 0};
    if (scaler_) {
        // The encoder may still hold the previous picture in frame_.
        GUARD_HR(AVCheck(av_frame_make_writable(frame_.get()), "av_frame_make_writable"));
        // Only convertHeight rows are read, and the scaler was made for convertWidth columns,
        // which drops an odd edge.
        GUARD_HR(AVCheck(sws_scale(scaler_.get(), planes, strides, 0,
                                   static_cast<int>(plan_.convertHeight), frame_->data,
                                   frame_->linesize),
                         "sws_scale"));
        *picture = frame_.get();
        return S_OK;
    }
    // The encoder reads the sample's own memory; the buffer stays alive for
    // as long as the encoder holds the picture.
    AVFrame* lent = borrowed_.get();
    // Drops what the previous lent picture still held before reusing the shell.
    av_frame_unref(lent);
    // A heap copy of the shared pointer is owned by the AVBuffer; the free callback deletes it,
    // releasing the sample buffer once the last reference to the picture is gone.
    auto* keeper = new std::shared_ptr<MediaBuffer>(buffer);
    lent->buf[0] = av_buffer_create(
        lock.Data(), lock.CurrentLength(),
        [](void* opaque, uint8_t* /*data*/) { delete static_cast<std::shared_ptr<MediaBuffer>*>(opaque); },
        keeper, AV_BUFFER_FLAG_READONLY);
    // With no AVBuffer the callback never runs, so the copy is deleted here.
    if (lent->buf[0] == nullptr) {
        delete keeper;
        GUARD_HR(E_OUTOFMEMORY);
    }
    for (int plane = 0; plane < 3; ++plane) {
        lent->data[plane] = planes[plane];
        lent->linesize[plane] = strides[plane];
    }
    // With no scale the input is the output size or one larger, so the encoder's width and height
    // crop the odd edge.
    lent->format = AV_PIX_FMT_YUV420P;
    lent->width = codec_->width;
    lent->height = codec_->height;
    *picture = lent;
    return S_OK;
}

HRESULT VideoStreamWriter::Write(const MediaSample& sample)
{
    GUARD_CONDITION(muxer_ != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    std::shared_ptr<MediaBuffer> buffer;
    uint32_t count = 0;
    GUARD_HR(sample.GetBufferCount(&count));
    // A single buffer is used directly and is not copied.
    if (count == 1) {
        GUARD_HR(sample.GetBufferByIndex(0, &buffer));
    } else {
        // Joining buffers changes the sample; join a copy of its shell.
        MediaSample joined = sample;
        GUARD_HR(joined.ConvertToContiguousBuffer(&buffer));
    }
    // Points at frame_ for RGB32 input; TakePlanar may replace it with borrowed_.
    AVFrame* picture = frame_.get();
    if (planarInput_) {
        GUARD_HR(TakePlanar(buffer, &picture));
    } else {
        // The encoder may still hold the previous picture.
        GUARD_HR(AVCheck(av_frame_make_writable(frame_.get()), "av_frame_make_writable"));
        GUARD_HR(ConvertRgb32(*buffer));
    }

    int64_t time = 0;
    // A sample without a time gets the tick after the last one, or 0 for the first.
    int64_t pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + 1;
    if (SUCCEEDED(sample.GetSampleTime(&time))) {
        pts = TicksToTimeBase(time, codec_->time_base);
    }
    // The encoder needs strictly rising times; a variable-rate source whose
    // frames round to the same tick moves on by one.
    if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_) {
        // For example, a last pts of 41 followed by a sample that maps to 41 is sent as 42.
        pts = lastPts_ + 1;
    }
    lastPts_ = pts;
    picture->pts = pts;
    const HRESULT encoded = muxer_->Encode(codec_.get(), stream_, picture);
    // Runs whether or not encoding failed, so that this writer's reference to the sample buffer is
    // dropped either way.
    av_frame_unref(borrowed_.get());
    GUARD_HR(encoded);
    // Counted only on success, which is what Finish checks.
    ++framesWritten_;
    return S_OK;
}

HRESULT VideoStreamWriter::Finish()
{
    GUARD_CONDITION(muxer_ != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    // Returns before draining, so nothing is sent to the encoder.
    if (framesWritten_ == 0) {
        LogMessage("No video frame was written: the file would have no picture\n");
        return MF_E_INVALIDREQUEST;
    }
    // A null picture flushes the frames the encoder still holds through the muxer.
    GUARD_HR(muxer_->Encode(codec_.get(), stream_, nullptr));
    return S_OK;
}
