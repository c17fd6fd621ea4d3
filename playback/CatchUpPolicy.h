#pragma once
// Decides how much decoding work the preview leaves out, from how late its
// pictures come out of the decoder against the clock: none while they come
// in time; once one comes so late that a picture could be lost (later than a
// look of the painter and than the time to the next picture), the first
// level of DecodeSkipping is taken, and each further one while pictures come
// no less late for the work left out. Each step back is taken only after a
// run of pictures in time, so that the work left out does not flap on and off. A
// decoder that keeps up hands out its pictures only a queue's length ahead
// (two pictures, 33 ms at 60 frames a second), so "barely in time" is the
// normal state and must not count as behind.
//
// With sound the decoder must stay further ahead: the sound is read only a
// little beyond the newest picture, so pictures decoded less than the sound
// output's latency ahead of the clock mean the sound is about to run dry. The
// caller then says how far ahead pictures must come (`aheadNeeded100ns`), and
// coming out later than that counts as behind: skipping starts while the
// picture is still on time and the sound still flows, instead of the clock
// waiting for pictures (the movie playing slowed) with no picture ever late.
// Logs when skipping starts and when it stops. Decode thread only.

#include "platform/media/StreamDecoder.h"
#include "util/MediaTime.h"

#include <cstdint>

class CatchUpPolicy {
public:
    // A picture this late, and later than the time to the picture after it,
    // starts the skipping. Before that it still shows before the next is due
    // (the painter looks every 16 ms) and costs no other picture; skipping for
    // it would leave out many.
    static constexpr int64_t kBehind100ns = 16 * kTicksPerMillisecond;
    // After each run of kSettlePictures at a level, pictures this late on the
    // run's mean (beyond the time to the next, too) take the next level when
    // they are no less late than on the run before (the first run at a level
    // only sets the mark), or at once when a picture is itself
    // kFarBehind100ns late (too far behind to wait and see).
    static constexpr int64_t kLate100ns = kBehind100ns;
    static constexpr int64_t kFarBehind100ns = 100 * kTicksPerMillisecond;
    static constexpr int kSettlePictures = 6;
    // kCalmPictures pictures in a row this far ahead step back one level.
    static constexpr int64_t kAhead100ns = -5 * kTicksPerMillisecond;
    static constexpr int kCalmPictures = 15;

    // The skipping for the next pictures, after one came out `lateness100ns`
    // after its time on the clock (negative: before it); `interval100ns` is
    // the time from the picture before it (0 where not known); pictures
    // should come out at least `aheadNeeded100ns` before their time.
    DecodeSkipping Next(int64_t lateness100ns, int64_t interval100ns = 0, int64_t aheadNeeded100ns = 0);
    DecodeSkipping Current() const { return level; }

private:
    DecodeSkipping level = DecodeSkipping::None;
    DecodeSkipping deepest = DecodeSkipping::None;
    int picturesAtLevel = 0;  // in the current run at this level
    int64_t windowLate = 0;   // their lateness against the need, summed
    int64_t previousMean = 0; // the mean of the run before at this level
    bool previousWindow = false;
    int calmPictures = 0;
};
