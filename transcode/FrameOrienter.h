#pragma once
// Gives each decoded RGB32 picture of a save the orientation the save asks
// for: an upside-down read when the source is mirrored, then the rotator's
// quarter turns, or a plain row copy where no turn is left (a display matrix
// baked in). Used by one transcode worker thread only.

#include "transcode/FrameRotator.h"
#include "transcode/SaveOrientation.h"

class FrameOrienter {
public:
    // `rotator` is not owned and must outlive the orienter.
    explicit FrameOrienter(FrameRotator* rotator) : rotator_(rotator) {}

    // The top-left `area` of `source` (rows `sourceStride` bytes apart) as a
    // new sample with rows `outputStride` bytes apart, of the turned size when
    // `plan` swaps the sides; time, duration and flags as the source's.
    HRESULT Orient(const SaveOrientation& plan, const std::shared_ptr<MediaSample>& source,
                   const MFVideoArea& area, int32_t sourceStride, int32_t outputStride,
                   std::shared_ptr<MediaSample>* oriented);

private:
    HRESULT Copy(const std::shared_ptr<MediaSample>& source, const MFVideoArea& area, int32_t sourceStride,
                 int32_t outputStride, std::shared_ptr<MediaSample>* copied);

    FrameRotator* rotator_;
};
