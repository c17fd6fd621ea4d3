/*
 * Translates between FFmpeg error codes and HRESULTs, frees FFmpeg inputs opened with custom I/O,
 * and maps colour descriptions between FFmpeg tags and the MF-style enums. Small negative codes go
 * through errno. Named FFmpeg codes become HRESULTs in a private facility whose low 16 bits index
 * kFFmpegCodes, and AVErrorFromHResult reads that index back, so those codes survive a round trip.
 * ChooseYuvColour builds a YuvColour from a stream's tags, filling gaps from the picture height
 * and the matrix's system. The AV*For functions turn a YuvColour back into tags, and SetSwsColour
 * passes its matrix and range to swscale.
 */
#include "platform/media/AVUtils.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

std::string AVErrorText(int averror)
{
    // The buffer starts zeroed. If av_strerror reports failure, the snprintf overwrites it with a
    // plain numeric message, so the returned string is never empty.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(averror, text, sizeof(text)) < 0) {
        std::snprintf(text, sizeof(text), "Error number %d", averror);
    }
    return text;
}

namespace {

// Failure, customer-defined, and the facility in bits 16-26.
constexpr uint32_t kFFmpegFacilityBits = 0xA0000000u | (0x0A2u << 16);

// FFmpeg's named codes, numbered by their place here: append, never reorder.
constexpr int kFFmpegCodes[] = {
    AVERROR_BSF_NOT_FOUND, AVERROR_BUG, AVERROR_BUFFER_TOO_SMALL, AVERROR_DECODER_NOT_FOUND,
    AVERROR_DEMUXER_NOT_FOUND, AVERROR_ENCODER_NOT_FOUND, AVERROR_EOF, AVERROR_EXTERNAL,
    AVERROR_FILTER_NOT_FOUND, AVERROR_INVALIDDATA, AVERROR_MUXER_NOT_FOUND, AVERROR_OPTION_NOT_FOUND,
    AVERROR_PATCHWELCOME, AVERROR_PROTOCOL_NOT_FOUND, AVERROR_STREAM_NOT_FOUND, AVERROR_BUG2,
    AVERROR_UNKNOWN, AVERROR_EXPERIMENTAL, AVERROR_INPUT_CHANGED, AVERROR_OUTPUT_CHANGED,
    AVERROR_HTTP_BAD_REQUEST, AVERROR_HTTP_UNAUTHORIZED, AVERROR_HTTP_FORBIDDEN,
    AVERROR_HTTP_NOT_FOUND, AVERROR_HTTP_OTHER_4XX, AVERROR_HTTP_SERVER_ERROR,
};
// This count bounds the lookup loop and the index check when decoding, so appending a code to the
// table extends both directions at once.
constexpr uint32_t kFFmpegCodeCount = sizeof(kFFmpegCodes) / sizeof(kFFmpegCodes[0]);
// FFmpeg's POSIX codes are AVERROR(errno), small negative numbers.
constexpr int kMaxErrno = 0xFFFF;

} // namespace

// The checks run in a fixed order: AVERROR_EXIT first, then the errno range, then a linear search
// of the named codes. The HRESULT is the facility bits ORed with the code's index. For example,
// AVERROR_EOF sits at index 6 and becomes 0xA0A20006. Zero, positive values and unlisted negatives
// all give E_FAIL.
HRESULT HResultFromAVError(int averror)
{
    if (averror == AVERROR_EXIT) {
        return E_ABORT;
    }
    // Values from -1 to -65535 are AVERROR(errno). AVERROR(ENOMEM), which is -12, goes to
    // HResultFromErrno(12).
    if (averror < 0 && averror >= -kMaxErrno) {
        return HResultFromErrno(-averror);
    }
    for (uint32_t i = 0; i < kFFmpegCodeCount; ++i) {
        if (kFFmpegCodes[i] == averror) {
            return static_cast<HRESULT>(kFFmpegFacilityBits | i);
        }
    }
    return E_FAIL;
}

// This is the inverse of HResultFromAVError. E_ABORT gives AVERROR_EXIT, and an HRESULT that
// carries an errno gives AVERROR(errno). A value with the facility bits in its top half and an
// index below the count gives the table entry; for example, 0xA0A20006 gives AVERROR_EOF. Any
// other value gives AVERROR_UNKNOWN.
int AVErrorFromHResult(HRESULT hr)
{
    if (hr == E_ABORT) {
        return AVERROR_EXIT;
    }
    if (const int error = ErrnoFromHResult(hr); error != 0) {
        return AVERROR(error);
    }
    const auto bits = static_cast<uint32_t>(hr);
    const uint32_t index = bits & 0xFFFFu;
    // The index test rejects facility values that are past the end of the table.
    if ((bits & 0xFFFF0000u) == kFFmpegFacilityBits && index < kFFmpegCodeCount) {
        return kFFmpegCodes[index];
    }
    return AVERROR_UNKNOWN;
}

// Returns the mapped HRESULT after logging, so a caller can fail in one statement with the FFmpeg
// text and the raw code both in the log.
HRESULT AVFailure(int averror, const char* what)
{
    const HRESULT hr = HResultFromAVError(averror);
    LogMessage("FFmpeg %s failed: %s (%d)\n", what, AVErrorText(averror).c_str(), averror);
    return hr;
}

// A null pointer does nothing. The buffer and opaque are released through av_freep, so both must
// come from FFmpeg's allocator. They are read from io before avio_context_free frees io itself.
void FreeCustomInput(AVIOContext* io)
{
    if (io != nullptr) {
        av_freep(&io->buffer); // FFmpeg may have swapped it for a larger one
        av_freep(&io->opaque);
        avio_context_free(&io);
    }
}

void CloseInput(AVFormatContext* context)
{
    // pb has to be taken before the close, because avformat_close_input frees the context. With
    // AVFMT_FLAG_CUSTOM_IO set, FFmpeg leaves pb open, so it is freed here afterwards. The context
    // must not be null.
    AVIOContext* custom = (context->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? context->pb : nullptr;
    avformat_close_input(&context);
    FreeCustomInput(custom);
}

namespace {

// Untagged or unlisted primaries give Unknown, which ChooseYuvColour treats as "keep the matrix's
// default".
MFVideoPrimaries PrimariesFromTag(AVColorPrimaries primaries)
{
    switch (primaries) {
    case AVCOL_PRI_BT709: return MFVideoPrimaries_BT709;
    case AVCOL_PRI_BT470M: return MFVideoPrimaries_BT470_2_SysM;
    case AVCOL_PRI_BT470BG: return MFVideoPrimaries_BT470_2_SysBG;
    case AVCOL_PRI_SMPTE170M: return MFVideoPrimaries_SMPTE170M;
    case AVCOL_PRI_SMPTE240M: return MFVideoPrimaries_SMPTE240M;
    case AVCOL_PRI_BT2020: return MFVideoPrimaries_BT2020;
    default: return MFVideoPrimaries_Unknown;
    }
}

MFVideoTransferFunction TransferFromTag(AVColorTransferCharacteristic transfer)
{
    switch (transfer) {
    case AVCOL_TRC_BT709:
    // SMPTE 170M uses the same curve as BT.709, so both tags map to the 709 curve.
    case AVCOL_TRC_SMPTE170M: return MFVideoTransFunc_709;
    case AVCOL_TRC_BT2020_10:
    // The 10-bit and 12-bit BT.2020 tags map to one curve. On the way back, AVColorTransferFor
    // always writes the 10-bit tag.
    case AVCOL_TRC_BT2020_12: return MFVideoTransFunc_2020;
    case AVCOL_TRC_GAMMA22: return MFVideoTransFunc_22;
    case AVCOL_TRC_GAMMA28: return MFVideoTransFunc_28;
    case AVCOL_TRC_SMPTE240M: return MFVideoTransFunc_240M;
    case AVCOL_TRC_IEC61966_2_1: return MFVideoTransFunc_sRGB;
    case AVCOL_TRC_SMPTE2084: return MFVideoTransFunc_2084;
    case AVCOL_TRC_ARIB_STD_B67: return MFVideoTransFunc_HLG;
    default: return MFVideoTransFunc_Unknown;
    }
}

// The primaries and curve of the system a matrix belongs to.
void SystemOfMatrix(MFVideoTransferMatrix matrix, YuvColour* colour)
{
    switch (matrix) {
    case MFVideoTransferMatrix_BT709:
        colour->primaries = MFVideoPrimaries_BT709;
        colour->transfer = MFVideoTransFunc_709;
        break;
    case MFVideoTransferMatrix_SMPTE240M:
        colour->primaries = MFVideoPrimaries_SMPTE240M;
        colour->transfer = MFVideoTransFunc_240M;
        break;
    case MFVideoTransferMatrix_BT2020_10:
        colour->primaries = MFVideoPrimaries_BT2020;
        colour->transfer = MFVideoTransFunc_2020;
        break;
    // This covers BT.601 and every unlisted matrix: SMPTE 170M primaries with the 709 curve.
    default:
        colour->primaries = MFVideoPrimaries_SMPTE170M;
        colour->transfer = MFVideoTransFunc_709;
        break;
    }
}

} // namespace

// Decides the matrix, then the range, then the primaries and transfer. An untagged matrix follows
// the height: 1080 or 720 lines give BT.709, while 576 or 480 give BT.601.
YuvColour ChooseYuvColour(AVColorSpace colorspace, AVColorRange range, AVPixelFormat format,
                          int height, AVColorPrimaries primaries,
                          AVColorTransferCharacteristic transfer)
{
    constexpr int kHighDefinitionLines = 720;
    YuvColour colour;
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        colour.matrix = MFVideoTransferMatrix_BT709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        colour.matrix = MFVideoTransferMatrix_BT601;
        break;
    case AVCOL_SPC_SMPTE240M:
        colour.matrix = MFVideoTransferMatrix_SMPTE240M;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        colour.matrix = MFVideoTransferMatrix_BT2020_10;
        break;
    default:
        colour.matrix = height >= kHighDefinitionLines ? MFVideoTransferMatrix_BT709
                                                       : MFVideoTransferMatrix_BT601;
        break;
    }
    const bool fullFormat = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                            format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
                            format == AV_PIX_FMT_YUVJ411P;
    // Full range applies only when the range is tagged JPEG, or when it is untagged and the format
    // is a YUVJ one. A YUVJ420P frame explicitly tagged MPEG stays limited.
    colour.range = (range == AVCOL_RANGE_JPEG || (range == AVCOL_RANGE_UNSPECIFIED && fullFormat))
                       ? MFNominalRange_0_255
                       : MFNominalRange_16_235;
    // Defaults come from the matrix's system first, so that a tag present below can replace just
    // the primaries or just the transfer.
    SystemOfMatrix(colour.matrix, &colour);
    if (const MFVideoPrimaries tagged = PrimariesFromTag(primaries); tagged != MFVideoPrimaries_Unknown) {
        colour.primaries = tagged;
    }
    if (const MFVideoTransferFunction tagged = TransferFromTag(transfer);
        tagged != MFVideoTransFunc_Unknown) {
        colour.transfer = tagged;
    }
    return colour;
}

YuvColour ChooseYuvColour(const AVFrame& frame)
{
    // Frame fields pass through CheckedEnum against each enum's _NB count with UNSPECIFIED as the
    // fallback. The frame height drives the HD default for the matrix.
    return ChooseYuvColour(CheckedEnum(frame.colorspace, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED),
                           CheckedEnum(frame.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED),
                           static_cast<AVPixelFormat>(frame.format), frame.height,
                           CheckedEnum(frame.color_primaries, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED),
                           CheckedEnum(frame.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED));
}

bool IsHighDynamicRange(MFVideoTransferFunction transfer)
{
    return transfer == MFVideoTransFunc_2084 || transfer == MFVideoTransFunc_HLG;
}

// Returns the red and blue luma weights; green is what remains. For BT.709 that is 1 - 0.2126 -
// 0.0722 = 0.7152. Unlisted matrices get the BT.601 weights.
LumaWeights MatrixLumaWeights(MFVideoTransferMatrix matrix)
{
    switch (matrix) {
    case MFVideoTransferMatrix_BT709: return {0.2126, 0.0722};
    case MFVideoTransferMatrix_SMPTE240M: return {0.212, 0.087};
    case MFVideoTransferMatrix_BT2020_10: return {0.2627, 0.0593};
    default: return {0.299, 0.114};
    }
}

// Unlisted matrices, including BT.601 itself, use swscale's ITU-601 table.
const int* SwsCoefficients(MFVideoTransferMatrix matrix)
{
    switch (matrix) {
    case MFVideoTransferMatrix_BT709: return sws_getCoefficients(SWS_CS_ITU709);
    case MFVideoTransferMatrix_SMPTE240M: return sws_getCoefficients(SWS_CS_SMPTE240M);
    case MFVideoTransferMatrix_BT2020_10: return sws_getCoefficients(SWS_CS_BT2020);
    default: return sws_getCoefficients(SWS_CS_ITU601);
    }
}

// swscale's range flag: 1 means full range and 0 means limited.
int SwsRange(MFNominalRange range)
{
    return range == MFNominalRange_0_255 ? 1 : 0;
}

AVColorSpace AVColorSpaceFor(MFVideoTransferMatrix matrix)
{
    switch (matrix) {
    case MFVideoTransferMatrix_BT709: return AVCOL_SPC_BT709;
    case MFVideoTransferMatrix_SMPTE240M: return AVCOL_SPC_SMPTE240M;
    case MFVideoTransferMatrix_BT2020_10: return AVCOL_SPC_BT2020_NCL;
    // FFmpeg tags the BT.601 matrix as SMPTE170M. ChooseYuvColour reads that tag back as BT.601.
    default: return AVCOL_SPC_SMPTE170M;
    }
}

AVColorRange AVColorRangeFor(MFNominalRange range)
{
    return range == MFNominalRange_0_255 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}

AVColorPrimaries AVColorPrimariesFor(MFVideoPrimaries primaries)
{
    switch (primaries) {
    case MFVideoPrimaries_BT709: return AVCOL_PRI_BT709;
    case MFVideoPrimaries_BT470_2_SysM: return AVCOL_PRI_BT470M;
    case MFVideoPrimaries_BT470_2_SysBG: return AVCOL_PRI_BT470BG;
    case MFVideoPrimaries_SMPTE170M: return AVCOL_PRI_SMPTE170M;
    case MFVideoPrimaries_SMPTE240M: return AVCOL_PRI_SMPTE240M;
    case MFVideoPrimaries_BT2020: return AVCOL_PRI_BT2020;
    default: return AVCOL_PRI_UNSPECIFIED;
    }
}

AVColorTransferCharacteristic AVColorTransferFor(MFVideoTransferFunction transfer,
                                                 MFVideoTransferMatrix matrix)
{
    switch (transfer) {
    case MFVideoTransFunc_709:
        // The 709 curve under a BT.601 matrix is written as SMPTE170M. ChooseYuvColour maps that
        // tag back to the 709 curve, so a 601 stream keeps the same pair of tags.
        return matrix == MFVideoTransferMatrix_BT601 ? AVCOL_TRC_SMPTE170M : AVCOL_TRC_BT709;
    case MFVideoTransFunc_22: return AVCOL_TRC_GAMMA22;
    case MFVideoTransFunc_28: return AVCOL_TRC_GAMMA28;
    case MFVideoTransFunc_240M: return AVCOL_TRC_SMPTE240M;
    case MFVideoTransFunc_sRGB: return AVCOL_TRC_IEC61966_2_1;
    case MFVideoTransFunc_2020: return AVCOL_TRC_BT2020_10;
    case MFVideoTransFunc_2084: return AVCOL_TRC_SMPTE2084;
    case MFVideoTransFunc_HLG: return AVCOL_TRC_ARIB_STD_B67;
    default: return AVCOL_TRC_UNSPECIFIED;
    }
}

// Must be called on a built context before scaling. yuvIsSource chooses which side of
// sws_setColorspaceDetails (inverse table and source range, then table and destination range) gets
// the YUV range. The RGB side is always full range, and a null context gives E_POINTER.
HRESULT SetSwsColour(SwsContext* context, const YuvColour& colour, bool yuvIsSource)
{
    GUARD_CONDITION(context != nullptr, E_POINTER);
    constexpr int kNeutralBrightness = 0;
    // Contrast and saturation are 16.16 fixed point, so 1 << 16 = 65536 means 1.0, no change.
    constexpr int kNeutralContrast = 1 << 16;
    constexpr int kNeutralSaturation = 1 << 16;
    const int* yuvTable = SwsCoefficients(colour.matrix);
    const int yuvRange = SwsRange(colour.range);
    constexpr int kRgbFullRange = 1;
    // The RGB side's table is unused by swscale but must be valid.
    const int result =
        yuvIsSource
            ? sws_setColorspaceDetails(context, yuvTable, yuvRange, yuvTable, kRgbFullRange,
                                       kNeutralBrightness, kNeutralContrast, kNeutralSaturation)
            : sws_setColorspaceDetails(context, yuvTable, kRgbFullRange, yuvTable, yuvRange,
                                       kNeutralBrightness, kNeutralContrast, kNeutralSaturation);
    // swscale answers -1 when it cannot honour the details for this pair of formats.
    GUARD_CONDITION(result >= 0, E_FAIL);
    return S_OK;
}
