#pragma once
// Media types the reader describes its streams with: the native (encoded)
// type of a demuxed stream, and the decoded output types it delivers.

#include "platform/media/AVUtils.h"
#include "platform/media/MediaType.h"

#include <memory>

// The subtype GUID of a codec (MFVideoFormat_H264, MFAudioFormat_AAC, ...).
GUID SubtypeForCodec(const AVCodecParameters& parameters);

// The native type of a stream: major type, codec subtype and what the
// container tells of size, rate, aspect, profile and bit rate.
std::shared_ptr<MediaType> MakeNativeType(AVFormatContext* format, AVStream* stream);

// What a decoded video output type describes.
struct VideoOutputFormat {
    GUID subtype = MFVideoFormat_RGB32; // RGB32, NV12 or I420
    uint32_t width = 0;
    uint32_t height = 0;
    AVRational pixelAspect = {1, 1};
    AVRational frameRate = {0, 1}; // 0/1 when unknown
    YuvColour colour;
};
// Bytes per row of the output picture (a multiple of 64) and of the whole
// picture; fails (and logs) for a size the layout cannot describe.
HRESULT OutputLayout(const VideoOutputFormat& format, int32_t* stride, uint32_t* imageSize);
HRESULT MakeVideoOutputType(const VideoOutputFormat& format, std::shared_ptr<MediaType>* type);

// 16-bit interleaved PCM at the given rate and channel count.
std::shared_ptr<MediaType> MakePcmOutputType(uint32_t sampleRate, uint32_t channels);
