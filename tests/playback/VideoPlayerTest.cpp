// The player on real movies, in a real window (GL under X), with sound into the
// sound server's null sink when one is reachable.

#include "playback/VideoPlayer.h"

#include "playback/SoundOutputContext.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/DisplayMatrixMovie.h"
#include "tests/support/SoundTrackMovies.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

const std::initializer_list<int32_t> kPlayerEvents = {PlayerFailed, PlayerLoaded, PlayerPlaying, PlayerPaused};

// A player in the main window whose painter is ready (its GL context made, where it uses GL).
std::unique_ptr<VideoPlayer> MakePlayer(VideoPainter::Drawing drawing = VideoPainter::Drawing::Automatic)
{
    auto player = std::make_unique<VideoPlayer>(g_hwndMain, 0.0f, 0.0f, 301.0f, 301.0f, drawing);
    EXPECT_EQ(player->GetPainter().Create(), S_OK);
    std::shared_ptr<DisplayAdapter> adapter;
    EXPECT_EQ(player->GetPainter().GetDisplayAdapter(&adapter), S_OK);
    if (player->GetPainter().UsesGL()) {
        EXPECT_TRUE(PumpUntil([&] { return adapter->CanConvertFormat(MakeFourCC('N', 'V', '1', '2')); }));
    }
    return player;
}

// Waits without running the event loop (so that posted events stay queued),
// taking the player's frames as its painter would.
bool WaitWithoutEvents(VideoPlayer& player, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (player.GetDecoder() != nullptr) {
            while (player.GetDecoder()->PopVideoFrame() != nullptr) {
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureMainWindow();
        g_hwndMain->show();
        soundOutput = std::make_unique<SoundOutputContext>();
        // The checks that need sound output want a real-time server.
        soundAvailable = g_cubebContext != nullptr && std::string(cubeb_get_backend_id(g_cubebContext)) == "pulse";
        player = MakePlayer();
        events.Listen(*player, kPlayerEvents);
    }
    void TearDown() override
    {
        if (player != nullptr) {
            player->Shutdown();
            PumpFor(20ms);
            player.reset();
        }
        soundOutput.reset();
    }

    bool WaitForEvents(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        return PumpUntil([&] { return events.Events().size() >= count; }, timeout);
    }

    bool soundAvailable = false;
    std::unique_ptr<SoundOutputContext> soundOutput;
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
    soundOutput.reset();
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

// Sound that does not decode is no sound: the picture plays on the system
// clock, to its last frame.
TEST_F(VideoPlayerTest, AMovieWhoseSoundDoesNotDecodePlaysItsPicture)
{
    for (const std::string& movie : {testsupport::UnknownSoundFormatMp4(), testsupport::EmptySoundTrackTs()}) {
        SCOPED_TRACE(movie);
        events.Clear();
        ASSERT_EQ(player->Open(movie), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return events.Count(PlayerPlaying) > 0; }));
        EXPECT_EQ(events.Count(PlayerFailed), 0);
        EXPECT_FALSE(player->GetDecoder()->HasAudio());
        EXPECT_NE(dynamic_cast<SystemClock*>(player->GetClock()), nullptr);
        // The 2 s movie's last picture is at 1.96 s.
        EXPECT_TRUE(PumpUntil([&] {
            const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
            return frame != nullptr && frame->timestamp >= 19'600'000;
        }));
    }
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
    PlaybackClock* clock = player->GetClock();
    ASSERT_TRUE(WaitWithoutEvents(*player, [&] {
        int64_t time = 0;
        return SUCCEEDED(clock->GetTime(&time)) && time >= player->GetDecoder()->GetDuration() - 300'000;
    }));
    // The end of the sound (the output drains a moment after its last frame) is then posted.
    std::this_thread::sleep_for(500ms);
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
    // The failure is posted while the event loop does not run; the decode thread then ends.
    ASSERT_TRUE(WaitWithoutEvents(*player, [&] { return player->GetDecoder()->IsIdle(); }));
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);

    ASSERT_TRUE(WaitForEvents(2));
    PumpFor(300ms);
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying}));
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_EQ(player->GetPath(), VideoOnlyMovie());
}

// The turn buttons and keys work while a movie loads: the turn is counted in
// the rotation once, and the picture settles on exactly the rotation a save uses.
TEST_F(VideoPlayerTest, TurnWhileLoadingSettlesOnTheRotation)
{
    ASSERT_EQ(player->Open(AudioVideoMovie(4)), S_OK);
    player->RotateClockwise();
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(player->GetRotation(), 1);
    ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetPendingTurn() == 0; }));
    EXPECT_EQ(player->GetPainter().GetAngle(), 90);

    // Two the other way while it plays: a quarter anti-clockwise of upright.
    player->RotateAntiClockwise();
    player->RotateAntiClockwise();
    ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetPendingTurn() == 0; }));
    EXPECT_EQ(player->GetRotation(), 3);
    EXPECT_EQ(player->GetPainter().GetAngle(), -90);
    EXPECT_TRUE(player->IsLoaded() && !player->IsPaused()) << "still the first playback";
}

TEST_F(VideoPlayerTest, TurnDuringTheEndOfMovieReloadSettlesOnTheRotation)
{
    ASSERT_EQ(player->Open(ShortVideoOnlyMovie()), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    player->RotateClockwise();
    // At the end the player pauses and reloads: turn right then, before the reload has loaded.
    player->AddListener(PlayerPaused, [&] {
        if (!player->IsLoaded() || player->GetClock() == nullptr) {
            player->RotateClockwise();
        }
    });
    ASSERT_TRUE(WaitForEvents(4));
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying, PlayerPaused, PlayerLoaded}));
    EXPECT_EQ(player->GetRotation(), 2);
    ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetPendingTurn() == 0; }));
    EXPECT_EQ(player->GetPainter().GetAngle(), player->GetRotation() * 90);
}

// A movie whose pictures start after its sound (common in transport streams):
// reloaded paused at the end, it shows its first frame, not black.
TEST_F(VideoPlayerTest, FirstPictureShowsAfterTheReloadWhenItStartsLate)
{
    ASSERT_EQ(player->Open(LatePicturesMovie()), S_OK);
    ASSERT_TRUE(WaitForEvents(4, 20s));
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying, PlayerPaused, PlayerLoaded}));
    EXPECT_TRUE(player->IsPaused());
    // The last picture stays until the reload's first one takes its place.
    ASSERT_NE(player->GetPainter().GetCurrentFrame(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetCurrentFrame()->timestamp < 10'000'000; }));
    EXPECT_NEAR(static_cast<double>(player->GetPainter().GetCurrentFrame()->timestamp), 5'000'000.0, 200'000.0);
    PumpFor(50ms);
    const QImage picture = player->GetPainter().GrabPicture();
    const QColor centre = picture.pixelColor(150, 150);
    EXPECT_GT(centre.red() + centre.green() + centre.blue(), 60) << "the preview is black";
}

// Nothing new to show (paused, sound only, turn done): no repaints.
TEST_F(VideoPlayerTest, RepaintsOnlyWhenSomethingChanges)
{
    ASSERT_EQ(player->Open(RampAudioMovie(3)), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    PumpFor(100ms);
    uint64_t before = player->GetPainter().GetRepaintRequests();
    PumpFor(300ms);
    EXPECT_EQ(player->GetPainter().GetRepaintRequests(), before) << "a movie without pictures";

    // A turn with nothing to draw animates and then stops.
    player->RotateClockwise();
    ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetPendingTurn() == 0; }));
    before = player->GetPainter().GetRepaintRequests();
    PumpFor(200ms);
    EXPECT_EQ(player->GetPainter().GetRepaintRequests(), before) << "after the turn";

    // Paused on a picture.
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return player->IsLoaded() && !player->IsPaused(); }));
    ASSERT_EQ(player->Pause(), S_OK);
    PumpFor(100ms);
    before = player->GetPainter().GetRepaintRequests();
    PumpFor(300ms);
    EXPECT_EQ(player->GetPainter().GetRepaintRequests(), before) << "paused";
}

// A hidden (or minimised) preview still takes its frames when they are due:
// the queues stay within their limits and the sound and its clock play on.
TEST_F(VideoPlayerTest, HiddenPreviewKeepsQueuesBoundedAndTheClockRight)
{
    if (!soundAvailable) {
        GTEST_SKIP() << "no sound server reachable (run pivora_start_services)";
    }
    ASSERT_EQ(player->Open(AudioVideoMovie(4)), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    g_hwndMain->hide();
    const auto wallStart = std::chrono::steady_clock::now();
    int64_t time = 0;
    ASSERT_TRUE(PumpUntil([&] {
        VideoDecoder* decoder = player->GetDecoder();
        EXPECT_LE(decoder->GetQueuedVideoFrames(), VideoDecoder::kMaxQueuedVideoFramesWithSound);
        EXPECT_LE(decoder->GetBufferedAudioDuration(), VideoDecoder::kAudioReadAhead100ns + 300'000);
        return SUCCEEDED(player->GetClock()->GetTime(&time)) && time >= 25'000'000;
    }));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GT(wall, 2.0) << "the clock ran ahead of real time";
    const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(static_cast<double>(frame->timestamp), static_cast<double>(time), 1'000'000.0)
        << "frames are taken while hidden";
    g_hwndMain->show();
}

// Players made and destroyed again and again, with GL and with QPainter, each
// playing a movie with sound when destroyed.
TEST(VideoPlayerLifetimeTest, CreatingAndDestroyingRepeatedlyLeavesNothingBehind)
{
    EnsureMainWindow();
    g_hwndMain->show();
    SoundOutputContext soundOutput;
    for (int round = 0; round < 3; ++round) {
        for (VideoPainter::Drawing drawing : {VideoPainter::Drawing::Automatic, VideoPainter::Drawing::SoftwareOnly}) {
            auto player = MakePlayer(drawing);
            EventRecorder events;
            events.Listen(*player, kPlayerEvents);
            ASSERT_EQ(player->Open(AudioVideoMovie(1)), S_OK);
            ASSERT_TRUE(PumpUntil([&] { return events.Count(PlayerPlaying) > 0; }));
            ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetCurrentFrame() != nullptr; }));
            player->Shutdown();
            player.reset();
        }
    }
    PumpFor(50ms);
}

} // namespace

// A movie whose display matrix turns (and may mirror) its pictures starts as
// other players show it; the user's turns count from there.
TEST_F(VideoPlayerTest, MovieWithADisplayMatrixStartsUprightAndTurnsFromThere)
{
    struct Case {
        int degrees;
        bool mirror;
        int32_t angle;
        // Where the stored top-left (red) and top-right (green) quadrants show.
        QPoint red;
        QPoint green;
    };
    const QPoint topLeft(100, 80), topRight(200, 80), bottomLeft(100, 220), bottomRight(200, 220);
    const Case cases[] = {
        {90, false, 90, topRight, bottomRight},
        {180, false, 180, bottomRight, bottomLeft},
        {270, false, 270, bottomLeft, topLeft},
        {90, true, 270, topLeft, bottomLeft},
    };
    const auto near = [](const QColor& seen, const QColor& wanted) {
        return std::abs(seen.red() - wanted.red()) < 40 && std::abs(seen.green() - wanted.green()) < 40 &&
               std::abs(seen.blue() - wanted.blue()) < 40;
    };
    // GL where it works, and QPainter.
    for (const auto drawing : {VideoPainter::Drawing::Automatic, VideoPainter::Drawing::SoftwareOnly}) {
        player->Shutdown();
        player = MakePlayer(drawing);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.degrees) + (c.mirror ? " mirrored" : "") +
                         (drawing == VideoPainter::Drawing::SoftwareOnly ? ", QPainter" : ""));
            testsupport::DisplayMatrixRecipe recipe;
            recipe.clockwiseDegrees = c.degrees;
            recipe.mirror = c.mirror;
            const std::string movie = testsupport::DisplayMatrixFixture(
                "preview_quadrants_10s_" + std::to_string(c.degrees) + (c.mirror ? "_mirror" : "") + ".mp4",
                QuadrantMovie(), recipe);
            ASSERT_EQ(player->Open(movie), S_OK);
            ASSERT_TRUE(PumpUntil(
                [&] { return player->IsLoaded() && player->GetPainter().GetCurrentFrame() != nullptr; }));
            EXPECT_EQ(player->GetRotation(), 0);
            EXPECT_EQ(player->GetPainter().GetAngle(), c.angle);
            EXPECT_EQ(player->GetPainter().IsMirrored(), c.mirror);
            PumpFor(50ms);
            const QImage picture = player->GetPainter().GrabPicture();
            const QColor red = picture.pixelColor(c.red);
            const QColor green = picture.pixelColor(c.green);
            EXPECT_TRUE(near(red, Qt::red)) << red.name().toStdString();
            EXPECT_TRUE(near(green, Qt::green)) << green.name().toStdString();

            player->RotateClockwise();
            // Settled: loaded (not in an end-of-movie reload), a picture on show, the turn done.
            ASSERT_TRUE(PumpUntil([&] {
                return player->IsLoaded() && player->GetClock() != nullptr &&
                       player->GetPainter().GetCurrentFrame() != nullptr && player->GetPainter().GetPendingTurn() == 0;
            }));
            EXPECT_EQ(player->GetRotation(), 1);
            EXPECT_EQ(player->GetPainter().GetAngle(), c.angle + 90);
        }
    }
}

namespace {

// Jumps. The fixtures run at 25 frames a second from 0 with one key frame, so
// every jump decodes from the start and the picture on show at time t is the
// one stamped t rounded down to 40 ms.
constexpr int64_t kFrame100ns = 400'000;

int64_t PictureAt(int64_t time)
{
    return time / kFrame100ns * kFrame100ns;
}

// Waits until the decoder has landed the latest jump and the painter shows its picture.
bool Landed(VideoPlayer& player, int64_t time)
{
    return PumpUntil([&] {
        const DecodedSample* frame = player.GetPainter().GetCurrentFrame();
        return player.GetDecoder() != nullptr && !player.GetDecoder()->IsSeeking() && frame != nullptr &&
               frame->timestamp == PictureAt(time);
    });
}

TEST_F(VideoPlayerTest, ABurstOfJumpsEndsOnTheLastAndPlaysOnFromThere)
{
    ASSERT_EQ(player->Open(AudioVideoMovie(4)), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    ASSERT_EQ(player->Pause(), S_OK);
    EventRecorder moves;
    moves.Listen(*player, {PlayerMoved});

    // Back and forth with no time to decode between them, then one between two pictures.
    const int64_t last = 2'530'000;
    for (int i = 0; i < 20; ++i) {
        player->Seek((i % 2 == 0 ? 3'600'000 : 200'000) + i * 10'000);
    }
    player->Seek(last);
    ASSERT_TRUE(Landed(*player, last));
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(player->GetPosition(), last);
    ASSERT_TRUE(PumpUntil([&] { return moves.Count(PlayerMoved) == 21; }));
    // Paused, the picture stays.
    PumpFor(200ms);
    EXPECT_EQ(player->GetPainter().GetCurrentFrame()->timestamp, PictureAt(last));
    if (player->GetDecoder()->HasAudio()) {
        // The sound starts at the jump's time exactly: the sample across it was cut.
        const std::unique_ptr<DecodedSample> sound = player->GetDecoder()->PopAudioSample();
        ASSERT_NE(sound, nullptr);
        EXPECT_NEAR(static_cast<double>(sound->timestamp), static_cast<double>(last), 1'000.0);
    }

    // Playing goes on from there, not from the start.
    player->Play();
    ASSERT_TRUE(PumpUntil([&] { return player->GetPosition() > last + 3 * kFrame100ns; }));
    EXPECT_GT(player->GetPainter().GetCurrentFrame()->timestamp, PictureAt(last));
    EXPECT_LT(player->GetPosition(), last + 10'000'000);

    // Out of the movie's range: the first and the last picture.
    player->Pause();
    player->Seek(-5'000'000);
    ASSERT_TRUE(Landed(*player, 0));
    player->Seek(player->GetDuration() + 5'000'000);
    EXPECT_EQ(player->GetPosition(), player->GetDuration());
    ASSERT_TRUE(PumpUntil([&] {
        const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
        return !player->GetDecoder()->IsSeeking() && frame != nullptr && frame->timestamp >= 3'960'000 - kFrame100ns;
    }));
    EXPECT_TRUE(player->IsPaused());
}

TEST_F(VideoPlayerTest, AJumpDuringTheEndOfMovieReloadIsMadeOnceItHasLoaded)
{
    ASSERT_EQ(player->Open(ShortVideoOnlyMovie()), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    // At the end the player pauses and reloads: jump then, before the reload has loaded.
    const int64_t target = 2 * kFrame100ns + 100'000;
    bool jumped = false;
    player->AddListener(PlayerPaused, [&] {
        if (player->GetClock() == nullptr && player->GetDecoder() != nullptr) {
            player->Seek(target);
            jumped = true;
        }
    });
    ASSERT_TRUE(WaitForEvents(4));
    ASSERT_TRUE(jumped);
    EXPECT_EQ(events.Events(), (Events {PlayerLoaded, PlayerPlaying, PlayerPaused, PlayerLoaded}));
    ASSERT_TRUE(Landed(*player, target));
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(player->GetPosition(), target);
}

TEST_F(VideoPlayerTest, AJumpDuringATurnLeavesTheTurnToRun)
{
    ASSERT_EQ(player->Open(VideoOnlyMovie()), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    ASSERT_EQ(player->Pause(), S_OK);
    player->RotateClockwise();
    PumpFor(50ms);
    const int32_t angle = player->GetPainter().GetAngle();
    const int32_t pending = player->GetPainter().GetPendingTurn();
    ASSERT_GT(pending, 0) << "the turn is under way";
    player->Seek(1'000'000);
    EXPECT_EQ(player->GetPainter().GetAngle(), angle);
    EXPECT_EQ(player->GetPainter().GetPendingTurn(), pending);
    ASSERT_TRUE(Landed(*player, 1'000'000));
    ASSERT_TRUE(PumpUntil([&] { return player->GetPainter().GetPendingTurn() == 0; }));
    EXPECT_EQ(player->GetPainter().GetAngle(), 90);
    EXPECT_EQ(player->GetRotation(), 1);
}

} // namespace
