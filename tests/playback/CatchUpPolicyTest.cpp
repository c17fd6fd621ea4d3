// The decoder's catch-up steps through a run of pictures coming late and then
// ahead again: skipping starts at once, deepens only while pictures stay
// late, and steps back one level per calm run; a picture late by less than
// the painter's look, or than the time to the next picture, costs no picture
// and starts nothing.

#include "playback/CatchUpPolicy.h"
#include "playback/VideoDecoder.h"

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

namespace {

constexpr int64_t kMs = kTicksPerMillisecond;

TEST(CatchUpPolicyTest, SkipsWhileBehindAndStepsBackOnlyAfterACalmRun)
{
    constexpr int kRun = CatchUpPolicy::kSettlePictures;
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
        {1, 40 * kMs, DecodeSkipping::NonReferenceLoopFilter, 33 * kMs}, // later than that: starts at once
        {kRun, 40 * kMs, DecodeSkipping::NonReferenceLoopFilter},  // the first run only sets the mark
        {kRun - 1, 40 * kMs, DecodeSkipping::NonReferenceLoopFilter},
        {1, 40 * kMs, DecodeSkipping::QuarterNonReferenceFrames},  // no less late a run later: deeper
        {kRun, 40 * kMs, DecodeSkipping::QuarterNonReferenceFrames},
        {kRun - 1, 40 * kMs, DecodeSkipping::QuarterNonReferenceFrames},
        {1, 40 * kMs, DecodeSkipping::HalfNonReferenceFrames},
        {kRun, 30 * kMs, DecodeSkipping::HalfNonReferenceFrames},
        {kRun, 20 * kMs, DecodeSkipping::HalfNonReferenceFrames},  // less late: catching up, look again
        {kRun - 1, 25 * kMs, DecodeSkipping::HalfNonReferenceFrames},
        {1, 25 * kMs, DecodeSkipping::NonReferenceFrames},         // no better than the run before
        {kRun, 30 * kMs, DecodeSkipping::NonReferenceFrames},
        {kRun, 30 * kMs, DecodeSkipping::LoopFilter},
        {3, 30 * kMs, DecodeSkipping::LoopFilter},                 // the deepest level
        {CatchUpPolicy::kCalmPictures - 1, -200 * kMs, DecodeSkipping::LoopFilter},
        {1, 5 * kMs, DecodeSkipping::LoopFilter},            // barely late: the calm run starts over
        {CatchUpPolicy::kCalmPictures, -200 * kMs, DecodeSkipping::NonReferenceFrames},
        {CatchUpPolicy::kCalmPictures, -200 * kMs, DecodeSkipping::HalfNonReferenceFrames},
        {CatchUpPolicy::kCalmPictures, -200 * kMs, DecodeSkipping::QuarterNonReferenceFrames},
        {CatchUpPolicy::kCalmPictures, -200 * kMs, DecodeSkipping::NonReferenceLoopFilter},
        {CatchUpPolicy::kCalmPictures - 1, -200 * kMs, DecodeSkipping::NonReferenceLoopFilter},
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

// A picture far behind takes the next level after every run, without waiting
// to see whether the run before did better.
TEST(CatchUpPolicyTest, FarBehindGoesDeeperAfterEveryRun)
{
    CatchUpPolicy policy;
    std::vector<DecodeSkipping> levels;
    for (int i = 0; i < 1 + 5 * CatchUpPolicy::kSettlePictures; ++i) {
        const DecodeSkipping level = policy.Next(CatchUpPolicy::kFarBehind100ns + 50 * kMs - i * kMs);
        if (levels.empty() || levels.back() != level) {
            levels.push_back(level);
        }
    }
    EXPECT_EQ(levels, (std::vector<DecodeSkipping> {DecodeSkipping::NonReferenceLoopFilter,
                                                    DecodeSkipping::QuarterNonReferenceFrames,
                                                    DecodeSkipping::HalfNonReferenceFrames,
                                                    DecodeSkipping::NonReferenceFrames, DecodeSkipping::LoopFilter}));
}

// With sound the pictures must come out the sound output's latency ahead:
// one that comes out on time but closer than that counts as behind (the sound
// would soon run dry), and the calm run needs pictures that far ahead.
TEST(CatchUpPolicyTest, PicturesNeededAheadForTheSoundCountAsBehindWhenTheyComeCloser)
{
    constexpr int64_t kNeeded = VideoDecoder::kPicturesAheadForSound100ns;
    struct Case {
        int64_t lateness;
        int64_t aheadNeeded;
        DecodeSkipping expected;
    };
    const Case cases[] = {
        {-400 * kMs, kNeeded, DecodeSkipping::None},                  // the read-ahead is full
        {-kNeeded + 10 * kMs, kNeeded, DecodeSkipping::None},         // closer by less than a look
        {-100 * kMs, kNeeded, DecodeSkipping::NonReferenceLoopFilter}, // on time, but the sound runs short
        {-100 * kMs, 0, DecodeSkipping::None},                        // without sound nothing is short
    };
    for (const Case& c : cases) {
        CatchUpPolicy policy;
        EXPECT_EQ(policy.Next(c.lateness, 33 * kMs, c.aheadNeeded), c.expected)
            << c.lateness / kMs << " ms late, " << c.aheadNeeded / kMs << " ms needed";
    }
    CatchUpPolicy policy;
    policy.Next(-100 * kMs, 33 * kMs, kNeeded);
    for (int i = 0; i < CatchUpPolicy::kCalmPictures; ++i) {
        policy.Next(-kNeeded - kMs, 33 * kMs, kNeeded);
    }
    EXPECT_EQ(policy.Current(), DecodeSkipping::NonReferenceLoopFilter) << "1 ms beyond the need is not calm";
    for (int i = 0; i < CatchUpPolicy::kCalmPictures; ++i) {
        policy.Next(-kNeeded - 10 * kMs, 33 * kMs, kNeeded);
    }
    EXPECT_EQ(policy.Current(), DecodeSkipping::None);
}

// A silent 60 fps movie whose B-frames no frame refers to, played against a
// clock running in real time, each picture taken when due as the painter
// does. While the decoder keeps up (its two-picture queue only 33 ms ahead)
// nothing is skipped; with the clock jumped ahead it skips, leaving frames
// out, and once back in step decodes every frame again.
TEST(CatchUpPolicyTest, TheDecoderSkipsOnlyWhileBehindAndComesBackInStep)
{
    playbacktest::EnsureMainWindow();
    const std::string movie = testsupport::Fixture(
        "catch_up_160x120_60fps_8s_b.mp4", "-f lavfi -i testsrc=size=160x120:rate=60:duration=8 -c:v libx264 "
                                           "-preset veryfast -bf 2 -x264-params b-pyramid=0:b-adapt=0 "
                                           "-pix_fmt yuv420p");
    ASSERT_FALSE(movie.empty());
    VideoDecoder decoder(movie, nullptr);
    ASSERT_EQ(decoder.Start(), S_OK);
    // The clock starts once the first picture is there, as the player's does.
    ASSERT_TRUE(playbacktest::PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));

    constexpr int64_t kFrame = kTicksPerSecond / 60;
    const auto start = std::chrono::steady_clock::now();
    int64_t jump = 0;
    struct Stretch {
        std::set<DecodeSkipping> levels;
        std::vector<int64_t> taken; // timestamps, in order
        int64_t largestGap = 0;
        int64_t longestStep = 0; // between two looks at the clock
    };
    // Plays until the clock reads `until`.
    const auto play = [&](int64_t until) {
        Stretch stretch;
        int64_t previous = INT64_MIN;
        for (;;) {
            const int64_t now =
                jump + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                               .count() / 100;
            decoder.SetClockTime(now);
            if (previous != INT64_MIN) {
                stretch.longestStep = std::max(stretch.longestStep, now - previous);
            }
            previous = now;
            stretch.levels.insert(decoder.GetDecodeSkipping());
            if (now >= until) {
                return stretch;
            }
            while (const DecodedSample* frame = decoder.PeekVideoFrame()) {
                if (frame->timestamp > now) {
                    break;
                }
                if (!stretch.taken.empty()) {
                    stretch.largestGap = std::max(stretch.largestGap, frame->timestamp - stretch.taken.back());
                }
                stretch.taken.push_back(frame->timestamp);
                decoder.PopVideoFrame();
            }
            playbacktest::PumpFor(std::chrono::milliseconds(1));
        }
    };

    // A picture taken more than the queue's length after its time makes the
    // next one late whatever the decoder does: such a stretch (a loaded
    // machine holding up this thread) cannot show that the decoder kept up.
    std::string heldUp;
    const auto steady = [&](const Stretch& stretch) {
        if (stretch.longestStep < 2 * kFrame) {
            return true;
        }
        heldUp += " " + std::to_string(stretch.longestStep / kTicksPerMillisecond) + " ms";
        return false;
    };

    const Stretch inStep = play(3 * kTicksPerSecond / 2);
    if (steady(inStep)) {
        EXPECT_EQ(inStep.levels, std::set<DecodeSkipping> {DecodeSkipping::None});
        EXPECT_LT(inStep.largestGap, kFrame * 3 / 2) << "a frame left out";
    }
    EXPECT_GT(inStep.taken.size(), 60u);

    jump = kTicksPerSecond;
    const Stretch behind = play(7 * kTicksPerSecond / 2);
    EXPECT_TRUE(behind.levels.count(DecodeSkipping::NonReferenceFrames) != 0);
    EXPECT_GE(behind.largestGap, 2 * kFrame) << "nothing was skipped";

    // Stepping back, one calm run per level, takes a second or more.
    const Stretch back = play(15 * kTicksPerSecond / 2);
    if (steady(back)) {
        EXPECT_EQ(decoder.GetDecodeSkipping(), DecodeSkipping::None);
        // Its last second decoded whole again.
        int64_t largestGap = 0;
        for (size_t i = 1; i < back.taken.size(); ++i) {
            if (back.taken[i] > back.taken.back() - kTicksPerSecond) {
                largestGap = std::max(largestGap, back.taken[i] - back.taken[i - 1]);
            }
        }
        EXPECT_LT(largestGap, kFrame * 3 / 2);
    }
    decoder.Shutdown();
    if (!heldUp.empty()) {
        GTEST_SKIP() << "this thread was held up (" << heldUp << " ): keeping up not judged";
    }
}

} // namespace
