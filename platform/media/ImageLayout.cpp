/*
 * Gives the row pitch of an uncompressed format by switching on the code in Data1 of the format
 * GUIDs. Packed RGB rows are padded to 4 bytes, and the YUV formats are padded to an even width
 * instead.
 */
#include "platform/media/ImageLayout.h"

#include "platform/media/MediaGuids.h"

HRESULT MFGetStrideForBitmapInfoHeader(uint32_t format, uint32_t width, int32_t* stride)
{
    GUARD_CONDITION(stride != nullptr, E_POINTER);
    // The cap keeps width × 4 at or below 262144, far inside both uint32_t and the int32_t result.
    constexpr uint32_t kMaxWidth = 1u << 16;
    GUARD_CONDITION(width <= kMaxWidth, E_INVALIDARG);
    const auto rowAlignedTo4 = [](uint32_t bytes) { return (bytes + 3) & ~3u; };
    // An odd width is rounded up to even, so a width of 5 becomes 6.
    const uint32_t evenWidth = (width + 1) & ~1u;
    uint32_t bytes = 0;
    switch (format) {
    case MFVideoFormat_RGB32.Data1:
    case MFVideoFormat_ARGB32.Data1:
    case MFVideoFormat_AYUV.Data1:
        bytes = width * 4;
        break;
    case MFVideoFormat_RGB24.Data1:
        // For RGB24 at width 5, the 15 bytes are rounded up to 16.
        bytes = rowAlignedTo4(width * 3);
        break;
    case MFVideoFormat_RGB565.Data1:
    case MFVideoFormat_RGB555.Data1:
        bytes = rowAlignedTo4(width * 2);
        break;
    case MFVideoFormat_RGB8.Data1:
        bytes = rowAlignedTo4(width);
        break;
    case MFVideoFormat_YUY2.Data1:
    case MFVideoFormat_UYVY.Data1:
    case MFVideoFormat_YVYU.Data1:
        bytes = evenWidth * 2;
        break;
    case MFVideoFormat_NV12.Data1:
    case MFVideoFormat_NV11.Data1:
    case MFVideoFormat_I420.Data1:
    case MFVideoFormat_IYUV.Data1:
    case MFVideoFormat_YV12.Data1:
        bytes = evenWidth;
        break;
    case MFVideoFormat_P010.Data1:
    case MFVideoFormat_P016.Data1:
        bytes = evenWidth * 2;
        break;
    default:
        // For a code not listed here, *stride is left as it was.
        return MF_E_INVALIDMEDIATYPE;
    }
    *stride = static_cast<int32_t>(bytes);
    return S_OK;
}
