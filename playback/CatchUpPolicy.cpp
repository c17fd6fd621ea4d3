#include "playback/CatchUpPolicy.h"

#include "util/Utils.h"

#include <cmath>

DecodeSkipping CatchUpPolicy::Next(int64_t lateness100ns, int64_t interval100ns)
{
    // Late by less than the time to the next picture costs no picture. (A gap
    // over a second is a jump in the times, not a frame rate.)
    const int64_t allowance =
        interval100ns > kBehind100ns && interval100ns < kTicksPerSecond ? interval100ns - kBehind100ns : 0;
    const int64_t behind = lateness100ns - allowance;
    const DecodeSkipping before = level;
    ++picturesAtLevel;
    calmPictures = lateness100ns < kAhead100ns ? calmPictures + 1 : 0;
    if (level == DecodeSkipping::None && behind > kBehind100ns) {
        level = DecodeSkipping::NonReferenceFrames;
        LogMessage("VideoDecoder: a picture came out %.0f ms %s its time; skipping frames no other frame "
                   "refers to until the decoder keeps up\n",
                   std::abs(TicksToMilliseconds(lateness100ns)), lateness100ns > 0 ? "after" : "before");
    } else if (level == DecodeSkipping::NonReferenceFrames && behind > kLate100ns &&
               picturesAtLevel > kSettlePictures) {
        level = DecodeSkipping::LoopFilter;
    } else if (level != DecodeSkipping::None && calmPictures >= kCalmPictures) {
        level = level == DecodeSkipping::LoopFilter ? DecodeSkipping::NonReferenceFrames : DecodeSkipping::None;
        calmPictures = 0;
        if (level == DecodeSkipping::None) {
            LogMessage("VideoDecoder: the decoder keeps up again; every frame decoded in full (%s)\n",
                       deepest == DecodeSkipping::LoopFilter ? "the loop filter was left out too for a while"
                                                              : "only frames no other refers to were skipped");
        }
    }
    if (level != before) {
        picturesAtLevel = 0;
        if (level > deepest || level == DecodeSkipping::None) {
            deepest = level;
        }
    }
    return level;
}
