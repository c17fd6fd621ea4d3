#pragma once
// One sound stream of the sink writer that is copied, not encoded: samples are
// the source's compressed AAC packets, written as they are with their own time
// stamps, so the copy's sound is bit-exact and keeps its priming.

#include "platform/media/AVUtils.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "util/Utils.h"

class Muxer;

class AudioPacketWriter {
public:
    // `type`: MFAudioFormat_AAC with rate, channels and the codec's
    // configuration (MF_MT_USER_DATA); `outputType` must name the same rate
    // and channels. `muxer` must outlive the stream.
    HRESULT Open(const MediaType& outputType, const MediaType& type, Muxer* muxer);
    HRESULT Write(const MediaSample& sample);

private:
    Muxer* muxer_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacketPtr packet_;
    uint64_t written_ = 0; // names a packet in the failure line
};
