// The player on real movies, in a real window (GL under X), with sound into the
// sound server's null sink when one is reachable.

#include "playback/VideoPlayer.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

const std::initializer_list<int32_t> kPlayerEvents = {PlayerFailed, PlayerLoaded, PlayerPlaying, PlayerPaused};

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureMainWindow();
        g_hwndMain->show();
        if (cubeb_init(&g_cubebContext, "Pivora", nullptr) != CUBEB_OK) {
            g_cubebContext = nullptr;
        }
        // The checks that need sound output want a real-time server.
        soundAvailable = g_cubebContext != nullptr && std::string(cubeb_get_backend_id(g_cubebContext)) == "pulse";
        player = std::make_unique<VideoPlayer>(g_hwndMain, 0.0f, 0.0f, 301.0f, 301.0f);
        ASSERT_EQ(player->GetPainter().Create(), S_OK);
        std::shared_ptr<DisplayAdapter> adapter;
        ASSERT_EQ(player->GetPainter().GetDisplayAdapter(&adapter), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return adapter->CanConvertFormat(MakeFourCC('N', 'V', '1', '2')); }));
        events.Listen(*player, kPlayerEvents);
    }
    void TearDown() override
    {
        if (player != nullptr) {
            player->Shutdown();
            PumpFor(20ms);
            player.reset();
        }
        if (g_cubebContext != nullptr) {
            cubeb_destroy(g_cubebContext);
            g_cubebContext = nullptr;
        }
    }

    bool WaitForEvents(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        return PumpUntil([&] { return events.Events().size() >= count; }, timeout);
    }

    bool soundAvailable = false;
    std::unique_ptr<VideoPlayer> player;
    EventRecorder events;
};

using Events = std::vector<int32_t>;

TEST_F(VideoPlayerTest, OpenPlaysAndOpeningAnotherMovieReplacesIt)
{
    const std::string silent = VideoOnlyMovie();
    ASSERT_EQ(player->Open(silent), S_OK);
    EXPECT_EQ(player->GetPath(), silent);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_FALSE(player->IsPaused());
    EXPECT_NE(dynamic_cast<SystemClock*>(player->GetClock()), nullptr) << "no sound: wall clock";
    // Frames are shown as the clock runs.
    ASSERT_TRUE(PumpUntil([&] {
        const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
        return frame != nullptr && frame->timestamp > 0;
    }));

    player->RotateClockwise();
    EXPECT_EQ(player->GetRotation(), 1);
    events.Clear();
    const std::string withSound = AudioVideoMovie(4);
    ASSERT_EQ(player->Open(withSound), S_OK);
    EXPECT_EQ(player->GetRotation(), 0);
    EXPECT_EQ(player->GetPath(), withSound);
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(events.Events(), (Events {PlayerPaused, PlayerLoaded, PlayerPlaying}));
    if (soundAvailable) {
        EXPECT_NE(dynamic_cast<CubebAudioClock*>(player->GetClock()), nullptr);
    }
    ASSERT_TRUE(PumpUntil([&] {
        const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
        return frame != nullptr && frame->timestamp > 2'000'000;
    }));
}

TEST_F(VideoPlayerTest, EndOfMovieReloadsPausedAtTheFirstFrameKeepingTheRotation)
{
    ASSERT_EQ(player->Open(ShortVideoOnlyMovie()), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    player->RotateAntiClockwise();
    EXPECT_EQ(player->GetRotation(), 3);

    // The end pauses, then the reload loads and does not play.
    ASSERT_TRUE(WaitForEvents(4));
    PumpFor(300ms);
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying, PlayerPaused, PlayerLoaded}));
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(player->GetRotation(), 3);
    EXPECT_EQ(player->GetPainter().GetAngle(), 270);
    const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->timestamp, 0);

    // Playing again runs the reloaded movie.
    player->Play();
    ASSERT_TRUE(WaitForEvents(5));
    EXPECT_EQ(events.Events().back(), PlayerPlaying);
}

TEST_F(VideoPlayerTest, EndOfAMovieWithSoundReloadsToo)
{
    if (!soundAvailable) {
        GTEST_SKIP() << "no sound server reachable (run pivora_start_services)";
    }
    ASSERT_EQ(player->Open(AudioVideoMovie(1)), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_NE(dynamic_cast<CubebAudioClock*>(player->GetClock()), nullptr);
    ASSERT_TRUE(WaitForEvents(4));
    PumpFor(200ms);
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying, PlayerPaused, PlayerLoaded}));
    EXPECT_TRUE(player->IsPaused());
}

TEST_F(VideoPlayerTest, WithoutSoundOutputAMovieWithSoundPlaysSilently)
{
    if (g_cubebContext != nullptr) {
        cubeb_destroy(g_cubebContext);
        g_cubebContext = nullptr;
    }
    ASSERT_EQ(player->Open(AudioVideoMovie(4)), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
    EXPECT_NE(dynamic_cast<SystemClock*>(player->GetClock()), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
        return frame != nullptr && frame->timestamp > 0;
    }));
    // Sound that nobody plays is no longer decoded or kept.
    EXPECT_TRUE(PumpUntil([&] { return !player->GetDecoder()->HasAudio(); }));
    EXPECT_EQ(player->GetDecoder()->GetBufferedAudioDuration(), 0);
}

TEST_F(VideoPlayerTest, FailureKeepsThePathForTheErrorBox)
{
    testsupport::TempDir folder;
    const std::string broken = folder.File("broken.mp4");
    std::ofstream(broken) << "this is not a movie";
    std::string pathAtFailure;
    player->AddListener(PlayerFailed, [&] { pathAtFailure = player->GetPath(); });

    ASSERT_EQ(player->Open(broken), S_OK);
    ASSERT_TRUE(WaitForEvents(1));
    PumpFor(50ms);
    EXPECT_EQ(events.Events(), (Events {PlayerFailed}));
    EXPECT_EQ(pathAtFailure, broken);
    EXPECT_FALSE(player->IsLoaded());
    EXPECT_EQ(player->GetDecoder(), nullptr);

    // The next movie opens as usual and clears the failed path.
    events.Clear();
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
    EXPECT_EQ(player->GetPath(), VideoOnlyMovie());
}

TEST_F(VideoPlayerTest, AfterStopPlayDoesNothingAndThePathAndRotationStay)
{
    const std::string movie = VideoOnlyMovie();
    ASSERT_EQ(player->Open(movie), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    player->RotateClockwise();
    player->RotateClockwise();
    events.Clear();

    player->Stop();
    EXPECT_EQ(player->GetDecoder(), nullptr);
    EXPECT_EQ(player->GetClock(), nullptr);
    player->Play();
    EXPECT_EQ(player->Pause(), E_FAIL);
    PumpFor(50ms);
    EXPECT_EQ(events.Events(), (Events {PlayerPaused}));
    EXPECT_EQ(player->GetPath(), movie);
    EXPECT_EQ(player->GetRotation(), 2);
    EXPECT_FALSE(player->GetPainter().IsRepaintTimerActive());

    events.Clear();
    ASSERT_EQ(player->Open(movie), S_OK) << "opening its own path again";
    EXPECT_EQ(player->GetPath(), movie);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
}

TEST_F(VideoPlayerTest, PauseWithoutAMovieFailsQuietlyAndRotationWrapsAround)
{
    EXPECT_EQ(player->Pause(), E_FAIL);
    for (int i = 0; i < 4; ++i) {
        player->RotateClockwise();
    }
    EXPECT_EQ(player->GetRotation(), 0);
    player->RotateAntiClockwise();
    EXPECT_EQ(player->GetRotation(), 3);
    EXPECT_EQ(player->GetPainter().GetPendingTurn(), 270);
    PumpFor(50ms);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(VideoPlayerTest, LoadEventOfAReplacedDecoderIsDropped)
{
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);
    // Let the first decoder load (its DecoderLoaded is posted) without running the event loop.
    VideoDecoder* first = player->GetDecoder();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (first->GetQueuedVideoFrames() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(first->GetQueuedVideoFrames(), 0u);
    ASSERT_EQ(player->Open(AudioVideoMovie(4)), S_OK);

    ASSERT_TRUE(WaitForEvents(2));
    PumpFor(300ms);
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
    if (soundAvailable) {
        EXPECT_NE(dynamic_cast<CubebAudioClock*>(player->GetClock()), nullptr)
            << "the clock is made when the second movie has loaded";
    }
}

TEST_F(VideoPlayerTest, EndEventOfAReplacedClockIsDropped)
{
    if (!soundAvailable) {
        GTEST_SKIP() << "no sound server reachable (run pivora_start_services)";
    }
    ASSERT_EQ(player->Open(AudioVideoMovie(1)), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    // The sound drains while the event loop does not run: its PlaybackEnded waits in the queue.
    std::this_thread::sleep_for(2500ms);
    events.Clear();
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);

    ASSERT_TRUE(WaitForEvents(3));
    PumpFor(300ms);
    EXPECT_EQ(events.Events(), (Events {PlayerPaused, PlayerLoaded, PlayerPlaying}));
    EXPECT_FALSE(player->IsPaused()) << "the new movie plays on";
}

TEST_F(VideoPlayerTest, FailureEventOfAReplacedDecoderIsDropped)
{
    testsupport::TempDir folder;
    const std::string broken = folder.File("broken.mp4");
    std::ofstream(broken) << "this is not a movie";
    ASSERT_EQ(player->Open(broken), S_OK);
    // The failure is posted while the event loop does not run.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);

    ASSERT_TRUE(WaitForEvents(2));
    PumpFor(300ms);
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_EQ(player->GetPath(), VideoOnlyMovie());
}

} // namespace
