#include "platform/media/AVUtils.h"

extern "C" {
#include <libavutil/error.h>
}

std::string AVErrorText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(averror, text, sizeof(text)) < 0) {
        std::snprintf(text, sizeof(text), "Error number %d", averror);
    }
    return text;
}

HRESULT AVFailure(int averror, const char* what)
{
    const HRESULT hr = HResultFromAVError(averror);
    LogMessage("FFmpeg %s failed: %s (%d)\n", what, AVErrorText(averror).c_str(), averror);
    return hr;
}

YuvColour ChooseYuvColour(AVColorSpace colorspace, AVColorRange range, AVPixelFormat format,
                          int height)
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
    colour.range = (range == AVCOL_RANGE_JPEG || (range == AVCOL_RANGE_UNSPECIFIED && fullFormat))
                       ? MFNominalRange_0_255
                       : MFNominalRange_16_235;
    return colour;
}

YuvColour ChooseYuvColour(const AVFrame& frame)
{
    return ChooseYuvColour(CheckedEnum(frame.colorspace, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED),
                           CheckedEnum(frame.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED),
                           static_cast<AVPixelFormat>(frame.format), frame.height);
}

LumaWeights MatrixLumaWeights(MFVideoTransferMatrix matrix)
{
    switch (matrix) {
    case MFVideoTransferMatrix_BT709: return {0.2126, 0.0722};
    case MFVideoTransferMatrix_SMPTE240M: return {0.212, 0.087};
    case MFVideoTransferMatrix_BT2020_10: return {0.2627, 0.0593};
    default: return {0.299, 0.114};
    }
}

const int* SwsCoefficients(MFVideoTransferMatrix matrix)
{
    switch (matrix) {
    case MFVideoTransferMatrix_BT709: return sws_getCoefficients(SWS_CS_ITU709);
    case MFVideoTransferMatrix_SMPTE240M: return sws_getCoefficients(SWS_CS_SMPTE240M);
    case MFVideoTransferMatrix_BT2020_10: return sws_getCoefficients(SWS_CS_BT2020);
    default: return sws_getCoefficients(SWS_CS_ITU601);
    }
}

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
    default: return AVCOL_SPC_SMPTE170M;
    }
}

AVColorRange AVColorRangeFor(MFNominalRange range)
{
    return range == MFNominalRange_0_255 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}

HRESULT SetSwsColour(SwsContext* context, const YuvColour& colour, bool yuvIsSource)
{
    GUARD_CONDITION(context != nullptr, E_POINTER);
    constexpr int kNeutralBrightness = 0;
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
