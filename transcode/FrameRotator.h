#pragma once
// Turns one decoded frame, RGB32 or planar I420, by zero to three clockwise
// quarter turns into a new sample. The pixels are moved directly with a
// blocked copy; no drawing library is involved. Used by one transcode worker
// thread only. RGB32: output pixels the turned picture does not cover (an odd
// side's far edge) and row padding beyond the picture are black. I420: the
// odd edge is left out, so the output is the even-sized turn and every chroma
// sample keeps the 2 × 2 luma block it belongs to.

#include "platform/media/MediaSample.h"
#include "platform/media/VideoArea.h"
#include "util/Utils.h"

#include <cstdint>
#include <functional>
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
    // duration and flags. Rotation 0 copies.
    HRESULT RotateSample(int rotation, const std::shared_ptr<MediaSample>& source,
                         const MFVideoArea& area, int32_t sourceStride, int32_t outputStride,
                         std::shared_ptr<MediaSample>* rotated);

    // The same for an I420 `source`: `sourceRows` luma rows `sourceStride`
    // bytes apart, then the U and V planes with rows half as far apart. A
    // negative stride reads each plane bottom-up (a vertical flip before the
    // turn). The output holds the turn of the even-sized part of `area` that
    // starts each plane in memory (so a flipped odd height loses its top row
    // and every chroma sample stays with its luma) as I420: luma rows
    // `outputStride` (even) bytes apart, then U and V.
    HRESULT RotateI420Sample(int rotation, const std::shared_ptr<MediaSample>& source,
                             const MFVideoArea& area, int32_t sourceStride, uint32_t sourceRows,
                             int32_t outputStride, std::shared_ptr<MediaSample>* rotated);

private:
    HRESULT CreateOutputBuffer(uint32_t length, std::shared_ptr<MediaBuffer>* buffer);
    // A sample like `source` (time, duration, flags) with one pooled buffer of
    // `length` bytes that `fill` writes.
    HRESULT MakeOutput(const MediaSample& source, uint32_t length, std::shared_ptr<MediaSample>* rotated,
                       const std::function<void(uint8_t*)>& fill);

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
