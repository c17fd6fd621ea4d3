#pragma once
// One decoded sample on its way from the decode thread to its consumer (the
// painter for video, the audio clock for sound). Whoever holds the unique_ptr
// owns it.

#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"

#include <cstdint>
#include <memory>

struct DecodedSample {
    std::shared_ptr<MediaSample> sample;
    int64_t timestamp = 0;         // 100-ns units, as the reader reported it
    uint32_t streamFlags = 0;      // MF_SOURCE_READERF_* of the read that gave it
    std::shared_ptr<MediaType> mediaType; // the stream's output type at that read
    // How the sample's pixels are laid out when they were made smaller or
    // converted for the view (null when they are as `mediaType` says). The
    // picture's shape, colour and orientation are always `mediaType`'s.
    std::shared_ptr<MediaType> layoutType;

    const std::shared_ptr<MediaType>& LayoutType() const { return layoutType != nullptr ? layoutType : mediaType; }
};
