#pragma once
// Converts 16-bit interleaved PCM from one rate and channel count to another,
// driven like a media transform: types first, then streaming messages, input
// samples in and filled output buffers out. Input is kept until output is
// asked for; the tail comes out only after an end-of-stream and a drain.
// Used by one thread at a time.

#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "util/Utils.h"

#include <memory>

enum MFT_MESSAGE_TYPE : uint32_t {
    MFT_MESSAGE_COMMAND_FLUSH = 0,
    MFT_MESSAGE_COMMAND_DRAIN = 1,
    MFT_MESSAGE_NOTIFY_BEGIN_STREAMING = 0x10000000,
    MFT_MESSAGE_NOTIFY_END_STREAMING = 0x10000001,
    MFT_MESSAGE_NOTIFY_END_OF_STREAM = 0x10000002,
    MFT_MESSAGE_NOTIFY_START_OF_STREAM = 0x10000003,
};

class Resampler {
public:
    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Taps on each side of the filter's centre, 1 to 60 (more is sharper).
    HRESULT SetHalfFilterLength(int32_t length);
    // PCM, 16 bits, with rate and channel count. Stream 0 only.
    HRESULT SetInputType(uint32_t streamIndex, const MediaType& type, uint32_t flags);
    HRESULT SetOutputType(uint32_t streamIndex, const MediaType& type, uint32_t flags);
    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, uintptr_t parameter);
    // Takes the sample's PCM (every buffer, in order).
    HRESULT ProcessInput(uint32_t streamIndex, const MediaSample& sample, uint32_t flags);
    // Fills the sample's first buffer with as much output as is ready and fits,
    // setting its current length; MF_E_TRANSFORM_NEED_MORE_INPUT when none is.
    HRESULT ProcessOutput(uint32_t flags, MediaSample& sample);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
