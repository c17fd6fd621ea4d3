#pragma once
// What the save and the preview ask of a movie beyond the reader's own calls:
// which streams to use (the first video and the first sound that decodes; the
// rest are deselected), the picture's display area and pixel aspect, row stride,
// duration, and an empty sample carrying another's timing.

#include "platform/media/VideoArea.h"
#include "platform/window/WindowMessage.h" // RECT
#include "util/Utils.h"

#include <cstdint>
#include <memory>

class MediaType;
class MediaSample;
class SourceReader;

// The first video stream and the first audio stream whose sound decodes (-1
// when absent); deselects every other stream. A sound stream that does not
// decode (no decoder for its codec, or no frame of it decodes, as in a track
// that carries no packets) is logged with the reason and left out, and
// counted in `soundLeftOut` when that is given. The chosen audio stream is
// left set to 16-bit PCM output, which the caller may change.
HRESULT FindStreams(SourceReader* reader, int32_t* audioStream, int32_t* videoStream,
                    uint32_t* soundLeftOut = nullptr);
// Pan-and-scan aperture (when enabled), else the minimum display aperture,
// else the geometric aperture, else the whole frame.
HRESULT ReadDisplayArea(const MediaType* type, MFVideoArea* area);
RECT DisplayAreaToRect(const MFVideoArea& area);
// MF_MT_PIXEL_ASPECT_RATIO, or 1:1 when the type has none.
void ReadPixelAspect(const MediaType* type, MFRatio* ratio);
// A rectangle at (0, 0) whose one dimension is stretched so that square
// pixels show the picture with its intended shape.
RECT ApplyPixelAspect(const RECT& rect, const MFRatio& ratio);
// Bytes from one row to the next: MF_MT_DEFAULT_STRIDE, or computed from the
// subtype and width.
HRESULT ReadDefaultStride(const MediaType* type, int32_t* stride);
// The movie's duration in 100-ns units.
HRESULT GetDuration(SourceReader* reader, int64_t* duration);
// A new sample without buffers carrying the source sample's duration, flags and time.
HRESULT CreateSampleLike(const MediaSample* source, std::shared_ptr<MediaSample>* sample);
