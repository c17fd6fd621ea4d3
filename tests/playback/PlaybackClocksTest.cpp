#include "platform/media/MediaUtils.h"
#include "playback/PlaybackClocks.h"
#include "playback/VideoDecoder.h"
#include "util/MediaTime.h"
#include "tests/playback/PlaybackTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kTicksPerMs = kTicksPerMillisecond;
constexpr uint32_t kRampFrameRate = 48000;
constexpr int32_t kRampPeriod = 30000;

// A started decoder that has reported DecoderLoaded.
std::unique_ptr<VideoDecoder> LoadedDecoder(const std::string& path)
{
    EnsureMainWindow();
    auto decoder = std::make_unique<VideoDecoder>(path, nullptr);
    EventRecorder recorder;
    recorder.Listen(*decoder, {DecoderLoaded, DecoderFailed});
    EXPECT_EQ(decoder->Start(), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !recorder.Events().empty(); }));
    EXPECT_EQ(recorder.Events(), std::vector<int32_t>{DecoderLoaded});
    return decoder;
}

int64_t TimeOf(PlaybackClock& clock)
{
    int64_t time = -1;
    EXPECT_EQ(clock.GetTime(&time), S_OK);
    return time;
}

// The ramp's left value at frame n (the right one is its negative).
int16_t RampValue(uint64_t frame)
{
    return static_cast<int16_t>(frame % kRampPeriod);
}

TEST(SystemClockTest, HoldsItsTimeWhilePausedAndContinuesFromIt)
{
    auto decoder = LoadedDecoder(VideoOnlyMovie());
    // Wall time moved by hand.
    uint64_t now = 5000;
    SystemClock clock(decoder.get(), [&now] { return now; });
    EXPECT_EQ(TimeOf(clock), 0);

    ASSERT_EQ(clock.Start(), S_OK);
    now += 150;
    ASSERT_EQ(clock.Pause(), S_OK);
    const int64_t paused = TimeOf(clock);
    EXPECT_GE(paused, 150 * kTicksPerMs);
    EXPECT_EQ(paused % kTicksPerMs, 0);

    now += 400;
    EXPECT_EQ(TimeOf(clock), paused) << "a paused clock must not move";
    ASSERT_EQ(clock.Pause(), S_OK); // pausing twice changes nothing
    EXPECT_EQ(TimeOf(clock), paused);

    ASSERT_EQ(clock.Start(), S_OK);
    now += 100;
    const int64_t resumed = TimeOf(clock);
    EXPECT_GE(resumed, paused + 100 * kTicksPerMs);
    // It continues from the paused time: the 400 ms spent paused do not count.
    EXPECT_LT(resumed, paused + 400 * kTicksPerMs);
    EXPECT_EQ(clock.GetTime(nullptr), E_POINTER);
    decoder->Shutdown();
}

TEST(SystemClockTest, RaisesPlaybackEndedOnceAndStopsAtTheDuration)
{
    auto decoder = LoadedDecoder(ShortVideoOnlyMovie());
    const int64_t duration = decoder->GetDuration();
    ASSERT_GT(duration, 0);
    uint64_t now = 0;
    SystemClock clock(decoder.get(), [&now] { return now; });
    EventRecorder recorder;
    recorder.Listen(clock, {PlaybackEnded});

    ASSERT_EQ(clock.Start(), S_OK);
    // The painter reads the time at every tick; so does this loop, 16 ms of wall time apart.
    int64_t last = 0;
    ASSERT_TRUE(PumpUntil([&] {
        now += 16;
        const int64_t time = TimeOf(clock);
        EXPECT_GE(time, last);
        EXPECT_LE(time, duration);
        last = time;
        return recorder.Count(PlaybackEnded) > 0;
    }, 5s));
    EXPECT_EQ(TimeOf(clock), duration);
    now += 10'000;
    EXPECT_EQ(TimeOf(clock), duration);
    PumpFor(50ms); // a second PlaybackEnded would be delivered now
    EXPECT_EQ(recorder.Count(PlaybackEnded), 1);
    decoder->Shutdown();
}

// A jump re-bases the time: a running clock runs on from there, a paused one
// holds it, and an end reached before the jump is no end any more.
TEST(SystemClockTest, AJumpMovesTheTimeAndForgetsTheEnd)
{
    auto decoder = LoadedDecoder(ShortVideoOnlyMovie());
    const int64_t duration = decoder->GetDuration();
    uint64_t now = 1000;
    SystemClock clock(decoder.get(), [&now] { return now; });

    ASSERT_EQ(clock.Seek(200 * kTicksPerMs), S_OK);
    now += 500;
    EXPECT_EQ(TimeOf(clock), 200 * kTicksPerMs) << "paused";

    ASSERT_EQ(clock.Start(), S_OK);
    now += 10'000;
    EXPECT_EQ(TimeOf(clock), duration);
    EXPECT_TRUE(clock.IsAtEnd());

    ASSERT_EQ(clock.Seek(100 * kTicksPerMs), S_OK);
    EXPECT_FALSE(clock.IsAtEnd());
    EXPECT_EQ(TimeOf(clock), 100 * kTicksPerMs);
    now += 50;
    EXPECT_EQ(TimeOf(clock), 150 * kTicksPerMs) << "still running";
    decoder->Shutdown();
}

TEST(PendingSamplesTest, KeepsALeftoverAndRefusesASecondOne)
{
    PendingSamples pending;
    const std::vector<int16_t> values = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(pending.Store(values.data(), 6), S_OK);
    EXPECT_EQ(pending.Store(values.data(), 2), E_FAIL) << "the store must be empty";

    int16_t out[4] = {};
    EXPECT_EQ(pending.Take(out, 4), 4u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(pending.Take(out, 4), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(pending.Count(), 0u);

    // A leftover larger than the initial storage grows it.
    std::vector<int16_t> large(PendingSamples::kInitialCapacity + 10);
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<int16_t>(i % 1000);
    }
    ASSERT_EQ(pending.Store(large.data(), static_cast<uint32_t>(large.size())), S_OK);
    std::vector<int16_t> back(large.size());
    EXPECT_EQ(pending.Take(back.data(), static_cast<uint32_t>(back.size())), large.size());
    EXPECT_EQ(back, large);
}

// The data callback's body against real decoded sound in 1500-frame buffers.
TEST(CubebAudioClockTest, FillBufferCarriesLeftoversAcrossCallbacksAndEndsWithSilence)
{
    const int seconds = 1;
    auto decoder = LoadedDecoder(RampAudioMovie(seconds));
    ASSERT_TRUE(decoder->HasAudio());
    // The callback takes only what is queued: let the whole sound be read first.
    ASSERT_TRUE(PumpUntil([&] { return decoder->IsIdle(); }));
    CubebAudioClock clock(decoder.get(), kRampFrameRate, 2, 2);

    const long request = 1024;
    std::vector<int16_t> buffer(request * 2);
    uint64_t played = 0;
    const auto checkRamp = [&](long frames) {
        for (long i = 0; i < frames; ++i) {
            ASSERT_EQ(buffer[2 * i], RampValue(played + i)) << "frame " << played + i;
            ASSERT_EQ(buffer[2 * i + 1], -RampValue(played + i)) << "frame " << played + i;
        }
    };

    // 1024 of the first 1500 frames; 476 stay pending and start the next callback.
    ASSERT_EQ(clock.FillBuffer(buffer.data(), request), request);
    checkRamp(request);
    played += request;
    ASSERT_EQ(clock.FillBuffer(buffer.data(), request), request);
    checkRamp(request);
    played += request;

    const uint64_t total = uint64_t {kRampFrameRate} * seconds;
    long written = request;
    while (written == request) {
        std::fill(buffer.begin(), buffer.end(), int16_t {77});
        written = clock.FillBuffer(buffer.data(), request);
        ASSERT_GE(written, 0);
        checkRamp(written);
        played += static_cast<uint64_t>(written);
    }
    EXPECT_EQ(played, total) << "every decoded frame is played once";
    for (size_t i = static_cast<size_t>(written) * 2; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0) << "the tail after the sound is silence";
    }
    // Once the sound has ended every callback is silence and short.
    std::fill(buffer.begin(), buffer.end(), int16_t {77});
    EXPECT_EQ(clock.FillBuffer(buffer.data(), request), 0);
    EXPECT_EQ(buffer[0], 0);
    decoder->Shutdown();
}

// Hands out a decoder's sound only while open: a stalled decoder, on demand.
class GatedSource final : public AudioSampleSource {
public:
    explicit GatedSource(AudioSampleSource& source) : source(source) {}
    AudioTake TryPopAudioSample(std::unique_ptr<DecodedSample>* sample) override
    {
        return open.load() ? source.TryPopAudioSample(sample) : AudioTake::Empty;
    }
    std::atomic<bool> open {false};

private:
    AudioSampleSource& source;
};

TEST(CubebAudioClockTest, FillBufferNeverWaitsAndCountsOnlyTheSoundItWrote)
{
    auto decoder = LoadedDecoder(RampAudioMovie(1));
    ASSERT_TRUE(PumpUntil([&] { return decoder->IsIdle(); }));
    GatedSource source(*decoder);
    CubebAudioClock clock(&source, kRampFrameRate, 2, 2);
    const long request = 1024;
    std::vector<int16_t> buffer(request * 2, int16_t {77});

    // Nothing ready: the whole buffer is silence, and none of it counts as sound.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(clock.FillBuffer(buffer.data(), request), request) << "a short answer would end the stream";
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(clock.GetSoundFramesWritten(), 0u);

    // Sound again: it starts at its first frame, not where the silence would have been.
    source.open = true;
    EXPECT_EQ(clock.FillBuffer(buffer.data(), request), request);
    EXPECT_EQ(buffer[0], RampValue(0));
    EXPECT_EQ(buffer[2 * 100], RampValue(100));
    EXPECT_EQ(clock.GetSoundFramesWritten(), uint64_t {request});
    decoder->Shutdown();
}

TEST(SilenceTimelineTest, OnlySoundBeforeThePositionCounts)
{
    SilenceTimeline timeline;
    // Output frames: sound 0–999, silence 1000–1499, sound 1500–1999, silence 2000–2099 and 2100–2199 (one stretch).
    timeline.Add(1000, 500);
    timeline.Add(2000, 100);
    timeline.Add(2100, 100);
    timeline.Add(2300, 0);
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 0}, {999, 999}, {1000, 1000}, {1200, 1000}, {1500, 1000}, {1700, 1200},
        {2000, 1500}, {2150, 1500}, {2200, 1500}, {2500, 1800},
    };
    for (const auto& [position, sound] : cases) {
        EXPECT_EQ(timeline.SoundFramesBefore(position), sound) << position;
    }
    // Positions only grow; passed stretches are folded into one count.
    EXPECT_EQ(timeline.SoundFramesBefore(10'000), 9300u);
    timeline.Add(10'000, 1000);
    EXPECT_EQ(timeline.SoundFramesBefore(10'500), 9300u);
    EXPECT_EQ(timeline.SoundFramesBefore(12'000), 10'300u);
}

// A stretch the callback could not publish (the window thread was reading the
// time) reaches the window thread at the next callback, though that one adds
// no silence: the clock must not run ahead of the sound until the next underrun.
TEST(SilenceTimelineTest, KeptBackStretchIsPublishedAtTheNextCallback)
{
    SilenceTimeline timeline;
    {
        auto held = timeline.HoldLockForTesting();
        timeline.Add(1000, 500);
    }
    timeline.Add(2000, 0);
    EXPECT_EQ(timeline.SoundFramesBefore(2000), 1500u);
}

TEST(CubebAudioClockTest, NamesEveryState)
{
    const std::pair<int, const char*> cases[] = {
        {CUBEB_STATE_STARTED, "CUBEB_STATE_STARTED"}, {CUBEB_STATE_STOPPED, "CUBEB_STATE_STOPPED"},
        {CUBEB_STATE_DRAINED, "CUBEB_STATE_DRAINED"}, {CUBEB_STATE_ERROR, "CUBEB_STATE_ERROR"},
        {4, "?"}, {-1, "?"},
    };
    for (const auto& [state, name] : cases) {
        EXPECT_STREQ(CubebAudioClock::StateName(state), name) << state;
    }
}

class CubebContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureMainWindow();
        if (cubeb_init(&g_cubebContext, "Pivora", nullptr) != CUBEB_OK) {
            g_cubebContext = nullptr;
            GTEST_SKIP() << "no sound output at all (run pivora_start_services)";
        }
        // Other backends (ALSA's null device) do not play in real time.
        if (std::string(cubeb_get_backend_id(g_cubebContext)) != "pulse") {
            GTEST_SKIP() << "no PulseAudio server reachable (run pivora_start_services)";
        }
    }
    void TearDown() override
    {
        if (g_cubebContext != nullptr) {
            cubeb_destroy(g_cubebContext);
            g_cubebContext = nullptr;
        }
    }
};

// Real time through a real output stream into the null sink.
TEST_F(CubebContextTest, AudioClockAdvancesAtRealTimeAndEndsWhenTheSoundDrains)
{
    auto decoder = LoadedDecoder(AudioVideoMovie(4));
    FrameTaker taker(*decoder);
    std::unique_ptr<PlaybackClock> clock;
    ASSERT_EQ(CreateCubebAudioClock(decoder.get(), &clock), S_OK);
    ASSERT_NE(clock, nullptr);
    EventRecorder recorder;
    recorder.Listen(*clock, {PlaybackEnded});
    EXPECT_EQ(TimeOf(*clock), 0);

    ASSERT_EQ(clock->Start(), S_OK);
    // Measure from a point where the output runs steadily.
    ASSERT_TRUE(PumpUntil([&] { return TimeOf(*clock) >= 300 * kTicksPerMs; }, 5s));
    auto* audioClock = dynamic_cast<CubebAudioClock*>(clock.get());
    ASSERT_NE(audioClock, nullptr);
    // The time follows the sound really played: real time while the decoder keeps
    // up, and no further than the sound it delivered when a loaded machine starves
    // it (the output then plays silence and the time waits).
    constexpr double kFixtureRate = 48000.0;
    const auto wall0 = std::chrono::steady_clock::now();
    const int64_t time0 = TimeOf(*clock);
    const uint64_t sound0 = audioClock->GetSoundFramesWritten();
    PumpFor(2000ms);
    const auto wall1 = std::chrono::steady_clock::now();
    const int64_t time1 = TimeOf(*clock);
    const uint64_t sound1 = audioClock->GetSoundFramesWritten();
    const double wallTicks = std::chrono::duration<double>(wall1 - wall0).count() * 1e7;
    const double soundTicks = static_cast<double>(sound1 - sound0) / kFixtureRate * 1e7;
    const double advance = static_cast<double>(time1 - time0);
    EXPECT_LE(advance, wallTicks * 1.05) << "the clock ran ahead of real time";
    EXPECT_NEAR(advance, soundTicks, wallTicks * 0.05)
        << "clock " << advance << ", sound delivered " << soundTicks << ", wall " << wallTicks;
    EXPECT_GT(advance, 0.0);

    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(PlaybackEnded) > 0; }, 20s));
    // The time never passes the sound handed to the output.
    EXPECT_LE(TimeOf(*clock), decoder->GetDuration() + 100 * kTicksPerMs);
    EXPECT_EQ(clock->Close(), S_OK);
    int64_t time = 0;
    EXPECT_EQ(clock->GetTime(&time), E_FAIL) << "no stream after Close";
    decoder->Shutdown();
}

TEST_F(CubebContextTest, PausedAudioClockDoesNotAdvance)
{
    auto decoder = LoadedDecoder(AudioVideoMovie(4));
    FrameTaker taker(*decoder);
    std::unique_ptr<PlaybackClock> clock;
    ASSERT_EQ(CreateCubebAudioClock(decoder.get(), &clock), S_OK);
    ASSERT_EQ(clock->Start(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return TimeOf(*clock) >= 200 * kTicksPerMs; }, 5s));
    ASSERT_EQ(clock->Pause(), S_OK);
    PumpFor(100ms);
    const int64_t paused = TimeOf(*clock);
    PumpFor(300ms);
    EXPECT_EQ(TimeOf(*clock), paused);
    clock->Close();
    decoder->Shutdown();
}

// The decoder gives no sound for 2 s while the output runs: the output plays
// silence, the time waits at the sound played, and the window thread (which
// reads the time at every tick) never stops.
TEST_F(CubebContextTest, AStalledDecoderStopsTheTimeButNotTheWindowThread)
{
    auto decoder = LoadedDecoder(AudioVideoMovie(1));
    FrameTaker taker(*decoder);
    GatedSource source(*decoder);
    CubebAudioClock clock(&source, 48000, 2, 2);
    ASSERT_EQ(clock.Open(), S_OK);
    EventRecorder recorder;
    recorder.Listen(clock, {PlaybackEnded});
    ASSERT_EQ(clock.Start(), S_OK);

    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) {
            longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
        }
        sinceTick.start();
        ++ticks;
        EXPECT_EQ(TimeOf(clock), 0) << "silence is not playback";
    });
    ticker.start(16);
    // 2 s of output played with nothing to play.
    ASSERT_TRUE(PumpUntil([&] { return clock.GetSoundFramesWritten() == 0 && ticks >= 120; }, 20s));
    EXPECT_LT(longestGapMs, 500) << "the window thread stopped";
    ticker.stop();

    // The decoder catches up: the sound plays from its start, then ends.
    source.open = true;
    ASSERT_TRUE(PumpUntil([&] { return TimeOf(clock) >= 300 * kTicksPerMs; }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(PlaybackEnded) > 0; }, 10s));
    EXPECT_NEAR(static_cast<double>(clock.GetSoundFramesWritten()), 48000.0, 1100.0) << "all of the 1 s sound";
    clock.Close();
    decoder->Shutdown();
}

TEST(CubebAudioClockTest, CannotOpenWithoutAContext)
{
    auto decoder = LoadedDecoder(AudioVideoMovie(1));
    ASSERT_EQ(g_cubebContext, nullptr);
    std::unique_ptr<PlaybackClock> clock;
    EXPECT_EQ(CreateCubebAudioClock(decoder.get(), &clock), E_FAIL);
    EXPECT_EQ(clock, nullptr);
    decoder->Shutdown();
}

} // namespace
