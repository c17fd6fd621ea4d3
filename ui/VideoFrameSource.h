#pragma once
// Where the painter takes its frames from: a queue of decoded frames in
// presentation order. The painter peeks at the oldest to see whether it is due
// and pops it when it is. Implemented by the preview's decoder; called on the
// window thread only.

#include "ui/DecodedSample.h"

#include <cstdint>
#include <memory>

class VideoFrameSource {
public:
    // The oldest queued frame, still owned by the queue and valid until popped;
    // null when none.
    virtual const DecodedSample* PeekVideoFrame() = 0;
    // The oldest queued frame, or null when none.
    virtual std::unique_ptr<DecodedSample> PopVideoFrame() = 0;
    // The largest size the picture is drawn at, in device pixels (0 × 0: not
    // known). A source may deliver pictures made smaller towards it.
    virtual void SetViewSize(uint32_t /*width*/, uint32_t /*height*/) {}
    // The clock's time at each tick (100-ns). A source that falls behind it
    // may decode less to keep up.
    virtual void SetClockTime(int64_t /*time*/) {}

protected:
    ~VideoFrameSource() = default;
};
