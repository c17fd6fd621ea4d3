#pragma once
// What a process-local encoder registration hands out: a new, configured
// encoder for each stream the sink writer sets up.

#include "platform/media/Encoder.h"
#include "util/Utils.h"

#include <memory>

class EncoderFactory {
public:
    virtual ~EncoderFactory() = default;
    // A new encoder, not shared with any earlier call.
    virtual HRESULT CreateInstance(std::shared_ptr<Encoder>* encoder) = 0;
};
