// The decoder's catch-up steps through a run of pictures coming late and then
// ahead again: skipping starts at once, deepens only while pictures stay
// late, and steps back one level per calm run; a picture late by less than
// the painter's look, or than the time to the next picture, costs no picture
// and starts nothing.

#include "playback/CatchUpPolicy.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMs = kTicksPerMillisecond;

TEST(CatchUpPolicyTest, SkipsWhileBehindAndStepsBackOnlyAfterACalmRun)
{
    CatchUpPolicy policy;
    struct Step {
        int pictures;
        int64_t lateness;
        DecodeSkipping expected;
        int64_t interval = 0;
    };
    const Step steps[] = {
        {10, -300 * kMs, DecodeSkipping::None},              // well ahead
        {20, -10 * kMs, DecodeSkipping::None},               // barely in time, as a keeping-up decoder is
        {3, 10 * kMs, DecodeSkipping::None},                 // late by less than a look of the painter
        {3, 30 * kMs, DecodeSkipping::None, 33 * kMs},       // and less than the time to the next picture
        {1, 40 * kMs, DecodeSkipping::NonReferenceFrames, 33 * kMs}, // later than that: starts at once
        {CatchUpPolicy::kSettlePictures, 30 * kMs, DecodeSkipping::NonReferenceFrames}, // settling
        {1, 30 * kMs, DecodeSkipping::LoopFilter},           // still late after settling
        {CatchUpPolicy::kCalmPictures - 1, -200 * kMs, DecodeSkipping::LoopFilter},
        {1, 5 * kMs, DecodeSkipping::LoopFilter},            // barely late: the calm run starts over
        {CatchUpPolicy::kCalmPictures, -200 * kMs, DecodeSkipping::NonReferenceFrames},
        {CatchUpPolicy::kCalmPictures - 1, -200 * kMs, DecodeSkipping::NonReferenceFrames},
        {1, -200 * kMs, DecodeSkipping::None},
        {5, -200 * kMs, DecodeSkipping::None},
    };
    int index = 0;
    for (const Step& step : steps) {
        DecodeSkipping level = DecodeSkipping::None;
        for (int i = 0; i < step.pictures; ++i) {
            level = policy.Next(step.lateness, step.interval);
        }
        EXPECT_EQ(level, step.expected) << "step " << index;
        EXPECT_EQ(policy.Current(), level);
        ++index;
    }
}

} // namespace
