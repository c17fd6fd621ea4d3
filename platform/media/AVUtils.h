#pragma once
// FFmpeg glue shared by the reader and the writer: owning pointers for every
// libav object, failure codes that keep FFmpeg's own number, and the YUV colour
// rule both sides follow so a rotated copy keeps its colours.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/MediaGuids.h"
#include "util/MediaTime.h"
#include "util/Utils.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

// Calls the libav free function `f`, whether it takes the object or its address.
template <typename F, F f>
struct AVDeleter {
    template <typename T>
    void operator()(T* object) const
    {
        if constexpr (std::is_invocable_v<F, T**>) {
            f(&object);
        } else {
            f(object);
        }
    }
};

// Reading of our own for an input context (avio_alloc_context with an
// av_malloc'd buffer and opaque): frees all three.
void FreeCustomInput(AVIOContext* io);
using CustomInputPtr = std::unique_ptr<AVIOContext, AVDeleter<decltype(&FreeCustomInput), &FreeCustomInput>>;
// Closes an input context from avformat_open_input, and its reading when that
// is our own (AVFMT_FLAG_CUSTOM_IO, made as CustomInputPtr describes).
void CloseInput(AVFormatContext* context);
using AVFormatInputPtr = std::unique_ptr<AVFormatContext, AVDeleter<decltype(&CloseInput), &CloseInput>>;
// An output context from avformat_alloc_output_context2 (its pb is closed separately).
using AVFormatOutputPtr =
    std::unique_ptr<AVFormatContext, AVDeleter<decltype(&avformat_free_context), &avformat_free_context>>;
using AVCodecContextPtr =
    std::unique_ptr<AVCodecContext, AVDeleter<decltype(&avcodec_free_context), &avcodec_free_context>>;
using AVFramePtr = std::unique_ptr<AVFrame, AVDeleter<decltype(&av_frame_free), &av_frame_free>>;
using AVPacketPtr = std::unique_ptr<AVPacket, AVDeleter<decltype(&av_packet_free), &av_packet_free>>;
using SwsContextPtr = std::unique_ptr<SwsContext, AVDeleter<decltype(&sws_freeContext), &sws_freeContext>>;
using SwrContextPtr = std::unique_ptr<SwrContext, AVDeleter<decltype(&swr_free), &swr_free>>;
using AVIOContextPtr = std::unique_ptr<AVIOContext, AVDeleter<decltype(&avio_closep), &avio_closep>>;

// An FFmpeg error code as an HRESULT, and back: AVERROR_EXIT is E_ABORT,
// POSIX codes go through HResultFromErrno, and FFmpeg's named codes get a
// facility of their own, so the FFmpeg code stays recoverable. A code FFmpeg
// does not name gives E_FAIL; an HRESULT of none of these kinds gives
// AVERROR_UNKNOWN.
HRESULT HResultFromAVError(int averror);
int AVErrorFromHResult(HRESULT hr);

// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string AVErrorText(int averror);

// Logs "FFmpeg <what> failed: <text> (<code>)" once and returns the code as an
// HRESULT (HResultFromAVError). Use where the failure happens, then pass it up.
HRESULT AVFailure(int averror, const char* what);

// S_OK for a non-negative libav result, else AVFailure. Meant for GUARD_HR:
//   GUARD_HR(AVCheck(avcodec_open2(ctx, codec, nullptr), "avcodec_open2"));
inline HRESULT AVCheck(int result, const char* what)
{
    return result >= 0 ? S_OK : AVFailure(result, what);
}

// An enum field as FFmpeg stored it: a damaged file can put any number there
// (Matroska's colour elements are copied unchecked), and reading that as the
// enum is undefined. `count` is the enum's *_NB value; others give `fallback`.
template <typename Enum>
Enum CheckedEnum(const Enum& field, int count, Enum fallback)
{
    static_assert(sizeof(Enum) == sizeof(int));
    int value = 0;
    std::memcpy(&value, &field, sizeof(value));
    return value >= 0 && value < count ? static_cast<Enum>(value) : fallback;
}

// The YUV matrix and range a decoded picture is converted with, and the
// primaries and transfer curve its RGB is meant in.
struct YuvColour {
    MFVideoTransferMatrix matrix = MFVideoTransferMatrix_BT601;
    MFNominalRange range = MFNominalRange_16_235;
    MFVideoPrimaries primaries = MFVideoPrimaries_SMPTE170M;
    MFVideoTransferFunction transfer = MFVideoTransFunc_709;
};

// The colour rule: the picture's own tags where it has them; untagged pictures
// use BT.709 from 720 lines up and BT.601 below, limited range unless tagged
// (or stored, as yuvj formats are) full. Untagged primaries and curve are
// those of the matrix's own system, so a copy tagged with all four shows as
// the preview showed the untagged source.
YuvColour ChooseYuvColour(AVColorSpace colorspace, AVColorRange range, AVPixelFormat format,
                          int height,
                          AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED,
                          AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED);
YuvColour ChooseYuvColour(const AVFrame& frame);

// High dynamic range: a PQ or HLG curve.
bool IsHighDynamicRange(MFVideoTransferFunction transfer);

// The luma weights of red and blue that define a matrix (green's is the rest).
struct LumaWeights {
    double red;
    double blue;
};
LumaWeights MatrixLumaWeights(MFVideoTransferMatrix matrix);

// swscale's coefficient table for a matrix (for sws_setColorspaceDetails).
const int* SwsCoefficients(MFVideoTransferMatrix matrix);
// 1 for full range, 0 for limited (sws_setColorspaceDetails's range arguments).
int SwsRange(MFNominalRange range);
// The tags to put on encoded pictures made with this matrix and range.
AVColorSpace AVColorSpaceFor(MFVideoTransferMatrix matrix);
AVColorRange AVColorRangeFor(MFNominalRange range);
AVColorPrimaries AVColorPrimariesFor(MFVideoPrimaries primaries);
// The curve's tag; BT.601 systems name the 709 curve as their own.
AVColorTransferCharacteristic AVColorTransferFor(MFVideoTransferFunction transfer,
                                                 MFVideoTransferMatrix matrix);

// Sets the YUV side of `context` to the matrix and range, RGB side to full range.
// `yuvIsSource` says which side of the conversion is YUV.
HRESULT SetSwsColour(SwsContext* context, const YuvColour& colour, bool yuvIsSource);

// Media time (100-ns ticks) as an FFmpeg time base, for av_rescale_q.
inline constexpr AVRational kTickTimeBase = {1, static_cast<int>(kTicksPerSecond)};
