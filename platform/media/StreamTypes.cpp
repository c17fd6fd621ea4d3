/*
 * Turns FFmpeg stream parameters into media type descriptions. SubtypeForCodec maps a codec id to
 * its subtype GUID, and MakeNativeType wraps that subtype with whatever the container reports for
 * size, rate, aspect, profile, channels and bit rate. MakeVideoOutputType and MakePcmOutputType
 * describe the decoded output instead. The video output type's stride and sample size come from
 * OutputLayout, which VideoConverter also uses to size its pictures, so the type and the buffers
 * agree.
 */
#include "platform/media/StreamTypes.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/VideoArea.h"

namespace {

// Project-own subtypes for codecs without a well-known GUID, kept stable by codec id.
GUID UnnamedCodecSubtype(AVCodecID id)
{
    // The codec id is added to one fixed base, so each unnamed codec gets its own subtype and a
    // given id always maps to the same GUID.
    constexpr uint32_t kUnnamedCodecBase = 0x00100000;
    return PivoraGuid(kUnnamedCodecBase + static_cast<uint32_t>(id));
}

// Only these uncompressed layouts have a subtype of their own. Any other pixel format gives
// GUID_NULL, and SubtypeForCodec takes that as its cue to fall back to the codec-id subtype. BGRA
// and BGR0 share RGB32 because both store four bytes per pixel in the same order.
GUID RawVideoSubtype(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P: return MFVideoFormat_I420;
    case AV_PIX_FMT_NV12: return MFVideoFormat_NV12;
    case AV_PIX_FMT_YUYV422: return MFVideoFormat_YUY2;
    case AV_PIX_FMT_UYVY422: return MFVideoFormat_UYVY;
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0: return MFVideoFormat_RGB32;
    case AV_PIX_FMT_BGR24: return MFVideoFormat_RGB24;
    default: return GUID_NULL;
    }
}

// The field orders are grouped by which field comes first, TT and TB as upper and BB and BT as
// lower. An unknown order is reported as mixed, so a consumer does not assume progressive.
uint32_t InterlaceMode(AVFieldOrder order)
{
    switch (order) {
    case AV_FIELD_PROGRESSIVE: return MFVideoInterlace_Progressive;
    case AV_FIELD_TT:
    case AV_FIELD_TB: return MFVideoInterlace_FieldInterleavedUpperFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT: return MFVideoInterlace_FieldInterleavedLowerFirst;
    default: return MFVideoInterlace_MixedInterlaceOrProgressive;
    }
}

// If either part is zero or negative, as in FFmpeg's 0/1 for an unknown ratio, the fallback is
// returned.
AVRational PositiveOr(AVRational value, AVRational fallback)
{
    return value.num > 0 && value.den > 0 ? value : fallback;
}

// The offsets stay zero from the value-initialised struct, so the area starts at the top-left
// corner and spans the given size.
void SetArea(MediaType& type, const GUID& key, uint32_t width, uint32_t height)
{
    MFVideoArea area {};
    area.Area.cx = static_cast<int32_t>(width);
    area.Area.cy = static_cast<int32_t>(height);
    type.SetBlob(key, &area, sizeof(area));
}

} // namespace

// Codecs with a well-known subtype return it. Two are built through FormatGuid, one from a FourCC
// and one from a numeric tag. Raw video depends on its pixel format and, like every unlisted
// codec, falls back to the codec-id subtype.
GUID SubtypeForCodec(const AVCodecParameters& parameters)
{
    switch (parameters.codec_id) {
    case AV_CODEC_ID_H264: return MFVideoFormat_H264;
    case AV_CODEC_ID_HEVC: return MFVideoFormat_HEVC;
    case AV_CODEC_ID_MPEG4: return MFVideoFormat_MP4V;
    case AV_CODEC_ID_MSMPEG4V3: return MFVideoFormat_MP43;
    case AV_CODEC_ID_MSMPEG4V2: return FormatGuid(MakeFourCC('M', 'P', '4', '2'));
    case AV_CODEC_ID_WMV1: return MFVideoFormat_WMV1;
    case AV_CODEC_ID_WMV2: return MFVideoFormat_WMV2;
    case AV_CODEC_ID_WMV3: return MFVideoFormat_WMV3;
    case AV_CODEC_ID_VC1: return MFVideoFormat_WVC1;
    case AV_CODEC_ID_MJPEG: return MFVideoFormat_MJPG;
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P: return MFVideoFormat_H263;
    case AV_CODEC_ID_MPEG1VIDEO: return MFVideoFormat_MPG1;
    case AV_CODEC_ID_MPEG2VIDEO: return MFVideoFormat_MPEG2;
    case AV_CODEC_ID_VP8: return MFVideoFormat_VP80;
    case AV_CODEC_ID_VP9: return MFVideoFormat_VP90;
    case AV_CODEC_ID_AV1: return MFVideoFormat_AV1;
    case AV_CODEC_ID_DVVIDEO: return MFVideoFormat_DVSD;
    case AV_CODEC_ID_RAWVIDEO: {
        const GUID raw = RawVideoSubtype(static_cast<AVPixelFormat>(parameters.format));
        if (!(raw == GUID_NULL)) {
            return raw;
        }
        // Leaving the switch here means a raw layout with no named subtype still gets a distinct,
        // stable GUID rather than GUID_NULL.
        break;
    }
    case AV_CODEC_ID_AAC: return MFAudioFormat_AAC;
    case AV_CODEC_ID_MP3: return MFAudioFormat_MP3;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2: return MFAudioFormat_MPEG;
    case AV_CODEC_ID_WMAV1: return FormatGuid(0x0160);
    case AV_CODEC_ID_WMAV2: return MFAudioFormat_WMAudioV8;
    case AV_CODEC_ID_WMAPRO: return MFAudioFormat_WMAudioV9;
    case AV_CODEC_ID_WMALOSSLESS: return MFAudioFormat_WMAudio_Lossless;
    case AV_CODEC_ID_WMAVOICE: return MFAudioFormat_MSP1;
    case AV_CODEC_ID_AC3: return MFAudioFormat_Dolby_AC3;
    case AV_CODEC_ID_DTS: return MFAudioFormat_DTS;
    case AV_CODEC_ID_OPUS: return MFAudioFormat_Opus;
    case AV_CODEC_ID_VORBIS: return MFAudioFormat_Vorbis;
    case AV_CODEC_ID_FLAC: return MFAudioFormat_FLAC;
    case AV_CODEC_ID_AMR_NB: return MFAudioFormat_AMR_NB;
    case AV_CODEC_ID_ALAC: return MFAudioFormat_ALAC;
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_U8: return MFAudioFormat_PCM;
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F64LE: return MFAudioFormat_Float;
    default:
        break;
    }
    return UnnamedCodecSubtype(parameters.codec_id);
}

std::shared_ptr<MediaType> MakeNativeType(AVFormatContext* format, AVStream* stream)
{
    auto type = std::make_shared<MediaType>();
    const AVCodecParameters& par = *stream->codecpar;
    // Cover art arrives as a video stream flagged as an attached picture. It skips the video
    // branch and is described as an image in the last branch.
    const bool attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (par.codec_type == AVMEDIA_TYPE_VIDEO && !attachedPicture) {
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type->SetGUID(MF_MT_SUBTYPE, SubtypeForCodec(par));
        MFSetAttributeSize(*type, MF_MT_FRAME_SIZE, static_cast<uint32_t>(par.width),
                           static_cast<uint32_t>(par.height));
        // The guessed rate is non-positive when nothing is known about it; the frame rate
        // attribute is then left out rather than set to zero.
        const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
        if (rate.num > 0 && rate.den > 0) {
            MFSetAttributeRatio(*type, MF_MT_FRAME_RATE, static_cast<uint32_t>(rate.num),
                                static_cast<uint32_t>(rate.den));
        }
        // An unknown or invalid sample aspect becomes 1:1, so the pixel aspect is set for every
        // video stream.
        const AVRational aspect =
            PositiveOr(av_guess_sample_aspect_ratio(format, stream, nullptr), AVRational {1, 1});
        MFSetAttributeRatio(*type, MF_MT_PIXEL_ASPECT_RATIO, static_cast<uint32_t>(aspect.num),
                            static_cast<uint32_t>(aspect.den));
        type->SetUINT32(MF_MT_INTERLACE_MODE,
                        InterlaceMode(CheckedEnum(par.field_order, AV_FIELD_BT + 1, AV_FIELD_UNKNOWN)));
        // Profile and level are recorded only for H.264. The level is left out when the container
        // gives none.
        if (par.codec_id == AV_CODEC_ID_H264 && par.profile != FF_PROFILE_UNKNOWN) {
            // The profile number without the constraint flags (66, 77, 100, ...).
            constexpr int kProfileNumberMask = 0xFF;
            type->SetUINT32(MF_MT_MPEG2_PROFILE,
                            static_cast<uint32_t>(par.profile & kProfileNumberMask));
            if (par.level > 0) {
                type->SetUINT32(MF_MT_MPEG2_LEVEL, static_cast<uint32_t>(par.level));
            }
        }
        // bit_rate is 64-bit. A rate that is unknown (0), or one that would not fit in 32 bits, is
        // left out rather than truncated.
        if (par.bit_rate > 0 && par.bit_rate <= UINT32_MAX) {
            type->SetUINT32(MF_MT_AVG_BITRATE, static_cast<uint32_t>(par.bit_rate));
        }
    } else if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        type->SetGUID(MF_MT_SUBTYPE, SubtypeForCodec(par));
        type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, static_cast<uint32_t>(par.ch_layout.nb_channels));
        type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, static_cast<uint32_t>(par.sample_rate));
        // The coded sample size is tried first, then the raw size, then 16. For example, a
        // compressed stream that reports both as 0 ends up at 16.
        int bits = par.bits_per_coded_sample;
        if (bits <= 0) {
            bits = par.bits_per_raw_sample;
        }
        if (bits <= 0) {
            // Compressed sound decodes to 16-bit samples unless the stream says otherwise.
            constexpr int kDefaultBitsPerSample = 16;
            bits = kDefaultBitsPerSample;
        }
        type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, static_cast<uint32_t>(bits));
        // Bytes per second is bit_rate / 8, so 128000 bit/s gives 16000. It is left out when the
        // rate is unknown or does not fit in 32 bits.
        if (par.bit_rate > 0 && par.bit_rate / 8 <= UINT32_MAX) {
            type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, static_cast<uint32_t>(par.bit_rate / 8));
        }
        if (par.block_align > 0) {
            type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, static_cast<uint32_t>(par.block_align));
        }
        if (par.extradata != nullptr && par.extradata_size > 0) {
            // The codec's own set-up (AAC's AudioSpecificConfig), which a copy of the packets needs.
            type->SetBlob(MF_MT_USER_DATA, par.extradata, static_cast<uint32_t>(par.extradata_size));
        }
    } else {
        // Every other stream type is described as binary, and an attached picture as an image.
        // Both kinds still carry their codec's subtype.
        type->SetGUID(MF_MT_MAJOR_TYPE, attachedPicture ? MFMediaType_Image : MFMediaType_Binary);
        type->SetGUID(MF_MT_SUBTYPE, SubtypeForCodec(par));
    }
    return type;
}

HRESULT OutputLayout(const VideoOutputFormat& format, int32_t* stride, uint32_t* imageSize)
{
    // Rows start 64 bytes apart, as in FFmpeg's own pictures: swscale's vector
    // code stores whole blocks, up to the next 64-byte boundary of a row, and
    // with tighter rows it writes past the last one or leaves the last pixels
    // of a row unwritten.
    // I420's chroma rows are half the luma stride apart, so its luma rows are
    // aligned twice as far for the chroma rows to keep the 64 bytes.
    const bool i420 = format.subtype == MFVideoFormat_I420;
    const int32_t rowAlignment = i420 ? 128 : 64;
    int32_t rowBytes = 0;
    // This gives the tight row size for the subtype's FourCC, which is held in Data1, and the
    // rounding follows. For example, 1050 bytes becomes 1088 at 64-byte alignment and 1152 at 128,
    // and half of 1152 is 576, itself a multiple of 64.
    GUARD_HR(MFGetStrideForBitmapInfoHeader(format.subtype.Data1, format.width, &rowBytes));
    rowBytes = (rowBytes + rowAlignment - 1) / rowAlignment * rowAlignment;
    const bool planar = i420 || format.subtype == MFVideoFormat_NV12;
    // I420's two half-stride chroma planes take as many bytes as NV12's single full-stride plane,
    // so both formats use the NV12 row count, the same count NewPicture records. Packed RGB has
    // one row per line.
    const uint64_t rows = planar ? Nv12Rows(format.height) : format.height;
    const uint64_t size = static_cast<uint64_t>(rowBytes) * rows;
    // The product is taken in 64 bits so that a picture too large for the 32-bit sample size is
    // caught rather than wrapped. A non-positive stride fails the same way.
    GUARD_CONDITION(rowBytes > 0 && size <= UINT32_MAX, E_INVALIDARG);
    *stride = rowBytes;
    *imageSize = static_cast<uint32_t>(size);
    return S_OK;
}

HRESULT MakeVideoOutputType(const VideoOutputFormat& format, std::shared_ptr<MediaType>* created)
{
    // The stride and sample size come from OutputLayout, so this type matches the buffers
    // VideoConverter takes from its pool. Every picture is described as progressive, independent
    // and fixed-size, with both apertures covering the whole frame and the colour fields copied
    // from format.colour.
    int32_t stride = 0;
    uint32_t imageSize = 0;
    GUARD_HR(OutputLayout(format, &stride, &imageSize));
    auto type = std::make_shared<MediaType>();
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, format.subtype);
    MFSetAttributeSize(*type, MF_MT_FRAME_SIZE, format.width, format.height);
    type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(stride));
    MFSetAttributeRatio(*type, MF_MT_PIXEL_ASPECT_RATIO, static_cast<uint32_t>(format.pixelAspect.num),
                        static_cast<uint32_t>(format.pixelAspect.den));
    // A 0/1 frame rate stands for unknown, and the attribute is then left out.
    if (format.frameRate.num > 0 && format.frameRate.den > 0) {
        MFSetAttributeRatio(*type, MF_MT_FRAME_RATE, static_cast<uint32_t>(format.frameRate.num),
                            static_cast<uint32_t>(format.frameRate.den));
    }
    type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
    type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, 1);
    type->SetUINT32(MF_MT_SAMPLE_SIZE, imageSize);
    SetArea(*type, MF_MT_GEOMETRIC_APERTURE, format.width, format.height);
    SetArea(*type, MF_MT_MINIMUM_DISPLAY_APERTURE, format.width, format.height);
    type->SetUINT32(MF_MT_YUV_MATRIX, format.colour.matrix);
    type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, format.colour.range);
    type->SetUINT32(MF_MT_VIDEO_PRIMARIES, format.colour.primaries);
    type->SetUINT32(MF_MT_TRANSFER_FUNCTION, format.colour.transfer);
    *created = std::move(type);
    return S_OK;
}

std::shared_ptr<MediaType> MakePcmOutputType(uint32_t sampleRate, uint32_t channels)
{
    // The format is always 16-bit. The block is one sample per channel, so stereo at 48000 Hz
    // gives 4 bytes per block and 192000 bytes per second, computed in 32-bit arithmetic.
    constexpr uint32_t kBitsPerSample = 16;
    constexpr uint32_t kBytesPerSample = kBitsPerSample / 8;
    auto type = std::make_shared<MediaType>();
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
    type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
    type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, sampleRate);
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, kBitsPerSample);
    type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, channels * kBytesPerSample);
    type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, sampleRate * channels * kBytesPerSample);
    type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
    return type;
}
