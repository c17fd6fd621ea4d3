#pragma once
// Turns one decoded RGB32 frame by one, two or three clockwise quarter turns
// into a new sample. The pixels are moved directly with a blocked copy; no
// drawing library is involved. Used by one transcode worker thread only.
// Output pixels the turned picture does not cover (an odd side's far edge)
// and row padding beyond the picture are black.

#include "platform/media/MediaSample.h"
#include "platform/media/VideoArea.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>

struct AVBufferPool;

class FrameRotator {
public:
    // Nothing needs creating: the rotator keeps no state between frames. Kept
    // so the transcoder's set-up reads as one step per part.
    HRESULT Initialize();

    // Turns the top-left `area.Area.cx` × `area.Area.cy` pixels of `source`
    // (rows `sourceStride` bytes apart, negative for a bottom-up picture) by
    // `rotation` quarter turns into a new sample with one buffer of
    // `outputStride` × output height bytes, carrying the source's time,
    // duration and flags. Rotation 0 is refused.
    HRESULT RotateSample(int rotation, const std::shared_ptr<MediaSample>& source,
                         const MFVideoArea& area, int32_t sourceStride, int32_t outputStride,
                         std::shared_ptr<MediaSample>* rotated);

private:
    HRESULT CreateOutputBuffer(uint32_t length, std::shared_ptr<MediaBuffer>* buffer);

    struct PoolDeleter {
        void operator()(AVBufferPool* pool) const;
    };
    // Output memory is reused from frame to frame (a fresh 8 MB picture costs
    // page faults and clearing every time); buffers still held elsewhere keep
    // their memory alive after the pool goes.
    std::unique_ptr<AVBufferPool, PoolDeleter> pool;
    uint32_t poolBufferSize = 0;
};

// The pixel mapping on raw rows, exposed for the benchmark. `source` points at
// the top row (rows `sourceStride` bytes apart, may be negative); `destination`
// at an output of the turned size with rows `destinationStride` bytes apart.
// Output pixels the turned picture does not cover (odd sizes) are left as they are.
// Uses the widest kernel the processor has.
void RotatePixels(int rotation, const uint8_t* source, int32_t sourceStride, uint32_t width,
                  uint32_t height, uint8_t* destination, int32_t destinationStride);

// The kernels RotatePixels chooses between, selectable so each can be checked
// and measured on its own. Every one gives the same bytes; a kernel the
// processor lacks falls back to SSE2.
enum class RotateKernel { Sse2, Avx2 };
bool RotateKernelAvailable(RotateKernel kernel);
void RotatePixels(RotateKernel kernel, int rotation, const uint8_t* source, int32_t sourceStride,
                  uint32_t width, uint32_t height, uint8_t* destination, int32_t destinationStride);
