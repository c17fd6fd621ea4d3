#include "playback/CatchUpPolicy.h"

#include "util/Utils.h"

#include <cmath>

DecodeSkipping CatchUpPolicy::Next(int64_t lateness100ns, int64_t interval100ns, int64_t aheadNeeded100ns)
{
    // Late by less than the time to the next picture costs no picture. (A gap
    // over a second is a jump in the times, not a frame rate.) A picture that
    // must come out well ahead for the sound gets no such allowance.
    const int64_t allowance = aheadNeeded100ns == 0 && interval100ns > kBehind100ns && interval100ns < kTicksPerSecond
                                  ? interval100ns - kBehind100ns
                                  : 0;
    const int64_t lateForNeed = lateness100ns + aheadNeeded100ns;
    const int64_t behind = lateForNeed - allowance;
    const DecodeSkipping before = level;
    calmPictures = lateForNeed < kAhead100ns ? calmPictures + 1 : 0;
    if (level != DecodeSkipping::None) {
        ++picturesAtLevel;
        windowLate += lateForNeed;
    }
    if (level == DecodeSkipping::None && behind > kBehind100ns) {
        level = DecodeSkipping::NonReferenceLoopFilter;
        LogMessage("VideoDecoder: a picture came out %.0f ms %s its time (%.0f ms ahead needed); leaving out "
                   "work until the decoder keeps up\n",
                   std::abs(TicksToMilliseconds(lateness100ns)), lateness100ns > 0 ? "after" : "before",
                   TicksToMilliseconds(aheadNeeded100ns));
    } else if (level != DecodeSkipping::None && calmPictures >= kCalmPictures) {
        level = static_cast<DecodeSkipping>(static_cast<int>(level) - 1);
        calmPictures = 0;
        if (level == DecodeSkipping::None) {
            LogMessage("VideoDecoder: the decoder keeps up again; every frame decoded in full (at most %s)\n",
                       deepest == DecodeSkipping::LoopFilter           ? "the loop filter was left out of every frame"
                       : deepest == DecodeSkipping::NonReferenceFrames ? "frames no other refers to were skipped"
                       : deepest >= DecodeSkipping::QuarterNonReferenceFrames
                           ? "some frames no other refers to were skipped"
                           : "the loop filter was left out of frames no other refers to");
        }
    } else if (level != DecodeSkipping::None && level != DecodeSkipping::LoopFilter &&
               picturesAtLevel >= kSettlePictures) {
        // Pictures come out in bursts of the codec's threads: a run's mean,
        // not one picture, says whether the work left out is enough.
        const int64_t mean = windowLate / picturesAtLevel;
        const bool far = lateness100ns - allowance > kFarBehind100ns;
        if (mean - allowance > kLate100ns && (far || (previousWindow && mean >= previousMean))) {
            level = static_cast<DecodeSkipping>(static_cast<int>(level) + 1);
        } else {
            previousMean = mean;
            previousWindow = true;
            picturesAtLevel = 0;
            windowLate = 0;
        }
    }
    if (level != before) {
        picturesAtLevel = 0;
        windowLate = 0;
        previousWindow = false;
        if (level > deepest || level == DecodeSkipping::None) {
            deepest = level;
        }
    }
    return level;
}
