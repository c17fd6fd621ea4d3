#pragma once
// The painter's answer to the decoder's format question: NV12 while a GL
// context that can sample one- and two-channel textures exists, nothing
// otherwise (frames then come as RGB32). Set on the window thread, read on the
// decode thread.

#include "platform/media/MediaGuids.h"
#include "ui/DisplayAdapter.h"

#include <atomic>

class GLDisplayAdapter final : public DisplayAdapter {
public:
    bool CanConvertFormat(uint32_t fourcc) const override
    {
        return fourcc == MakeFourCC('N', 'V', '1', '2') && nv12Ready.load(std::memory_order_acquire);
    }
    void SetNv12Ready(bool ready) { nv12Ready.store(ready, std::memory_order_release); }

private:
    std::atomic<bool> nv12Ready {false};
};
