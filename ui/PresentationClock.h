#pragma once
// The time the painter shows frames by: a frame is due once its time stamp has
// been reached. Implemented by the playback clocks; read on the window thread.

#include "util/Utils.h"

#include <cstdint>

class PresentationClock {
public:
    // Playback time in 100-ns ticks; a failure means "not known now".
    virtual HRESULT GetTime(int64_t* time) = 0;

protected:
    ~PresentationClock() = default;
};
