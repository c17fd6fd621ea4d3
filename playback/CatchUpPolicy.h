#pragma once
// Decides how much decoding work the preview leaves out, from how late its
// pictures come out of the decoder against the clock: none while they come
// in time; once one comes so late that a picture could be lost (later than a
// look of the painter and than the time to the next picture), frames no
// other frame refers to are skipped; if pictures still come late, the loop
// filter is left out too. Each step back is taken only after a run of
// pictures in time, so that the work left out does not flap on and off. A
// decoder that keeps up hands out its pictures only a queue's length ahead
// (two pictures, 33 ms at 60 frames a second), so "barely in time" is the
// normal state and must not count as behind. Logs when skipping starts and
// when it stops. Decode thread only.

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
    // A picture this late (beyond the time to the next, too), after
    // kSettlePictures at a level, takes the next level.
    static constexpr int64_t kLate100ns = kBehind100ns;
    static constexpr int kSettlePictures = 4;
    // kCalmPictures pictures in a row this far ahead step back one level.
    static constexpr int64_t kAhead100ns = -5 * kTicksPerMillisecond;
    static constexpr int kCalmPictures = 30;

    // The skipping for the next pictures, after one came out `lateness100ns`
    // after its time on the clock (negative: before it); `interval100ns` is
    // the time from the picture before it (0 where not known).
    DecodeSkipping Next(int64_t lateness100ns, int64_t interval100ns = 0);
    DecodeSkipping Current() const { return level; }

private:
    DecodeSkipping level = DecodeSkipping::None;
    DecodeSkipping deepest = DecodeSkipping::None;
    int picturesAtLevel = 0;
    int calmPictures = 0;
};
