#pragma once
// The presenter's answer to "can you turn frames of this pixel format into RGB
// yourself?". The decoder asks it on its own thread while choosing the video
// output type; the presenter may answer differently once its drawing context
// exists or has gone away.

#include <cstdint>

class DisplayAdapter {
public:
    virtual bool CanConvertFormat(uint32_t fourcc) const = 0;
    virtual ~DisplayAdapter() = default;
};
