/*
 * Provides the scaffolding that the playback tests share: a message window that runs callbacks
 * posted to it, an event recorder, fixture movies built from ffmpeg command lines, and a timer
 * that drains a decoder's picture queue. EnsureMainWindow must run before any listener callback is
 * posted, because that window is what executes them and g_hwndMain points to it. Each fixture's
 * file name carries its parameters, so different arguments yield different files.
 */
#include "tests/playback/PlaybackTestSupport.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowMessageHandler.h"
#include "tests/support/TestSupport.h"

#include <QTimer>

#include <algorithm>

namespace playbacktest {

namespace {
// Runs, on the window thread, the listener callbacks that arrive as WM_RUN_CALLBACK; any other
// message is ignored and answered with 0.
class CallbackRunner final : public WindowMessageHandler {
public:
    LRESULT OnWindowMessage(HWND, const WindowMessage& message) override
    {
        return message.msg == WM_RUN_CALLBACK ? RunWindowCallback(message.lParam) : 0;
    }
};
} // namespace

void EnsureMainWindow()
{
    // The application object has to exist before the window widget is made.
    testsupport::Application();
    // Function-local statics create the runner and window once per process; both are made with new
    // and never deleted, so they outlive every test.
    static CallbackRunner* runner = new CallbackRunner;
    static MessageWindow* window = [] {
        auto* created = new MessageWindow(runner);
        created->resize(651, 381);
        g_hwndMain = created;
        return created;
    }();
    (void)window;
}

void EventRecorder::Listen(EventSource& source, std::initializer_list<int32_t> ids)
{
    for (int32_t id : ids) {
        // The lambda copies the shared_ptr, so a callback delivered after the recorder is
        // destroyed still appends to a live vector; each listener records only its own id.
        source.AddListener(id, [events = events, id] { events->push_back(id); });
    }
}

int EventRecorder::Count(int32_t id) const
{
    // Scans the whole record, e.g. {DecoderLoaded, PlaybackEnded, PlaybackEnded} gives 2 for
    // PlaybackEnded.
    return static_cast<int>(std::count(events->begin(), events->end(), id));
}

std::string VideoOnlyMovie()
{
    return testsupport::Fixture("preview_video_2s.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

std::string ShortVideoOnlyMovie()
{
    return testsupport::Fixture("preview_video_0_4s.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=0.4 "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

// The seconds go into the file name so each length gets its own fixture; -shortest ends the file
// at the shorter of the two inputs.
std::string AudioVideoMovie(int seconds)
{
    const std::string length = std::to_string(seconds);
    return testsupport::Fixture("preview_av_" + length + "s.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + length +
                                    " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + length +
                                    " -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
}

// n=1500 fixes each packet at 1500 frames, 31.25 ms at 48 kHz, so one second makes 32 packets;
// uncompressed PCM keeps every value exact for sample-by-sample checks.
std::string RampAudioMovie(int seconds)
{
    const std::string length = std::to_string(seconds);
    return testsupport::Fixture("preview_ramp_" + length + "s.mkv",
                                "-f lavfi -i \"aevalsrc='mod(n,30000)/32768|-mod(n,30000)/32768'"
                                ":s=48000:n=1500:d=" + length + "\" -c:a pcm_s16le");
}

// Long enough that a slow (sanitized, loaded) run never reaches its end mid-check.
std::string QuadrantMovie()
{
    return testsupport::Fixture(
        "preview_quadrants_10s.mp4",
        "-f lavfi -i \"color=c=black:size=320x240:rate=25:duration=10,format=rgb24,"
        "geq=r='if(lt(Y,120),if(lt(X,160),255,0),if(lt(X,160),0,255))'"
        ":g='if(lt(Y,120),if(lt(X,160),0,255),if(lt(X,160),0,255))'"
        ":b='if(lt(Y,120),0,255)'\" -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

// Using W/2 and H/2 makes the quadrant borders follow any size, and the scale step converts to
// BT.709 limited range before encoding.
std::string QuadrantMovie(int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return testsupport::Fixture(
        "preview_quadrants_bt709_" + size + ".mp4",
        "-f lavfi -i \"color=c=black:size=" + size + ":rate=25:duration=1,format=rgb24,"
        "geq=r='if(lt(Y,H/2),if(lt(X,W/2),255,0),if(lt(X,W/2),0,255))'"
        ":g='if(lt(Y,H/2),if(lt(X,W/2),0,255),if(lt(X,W/2),0,255))'"
        ":b='if(lt(Y,H/2),0,255)',scale=out_color_matrix=bt709:out_range=tv,format=yuv420p\" "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -colorspace bt709 -color_range tv");
}

std::string WideRedMovie(int width)
{
    return testsupport::Fixture("preview_wide_red_" + std::to_string(width) + ".mkv",
                                "-f lavfi -i color=c=red:size=" + std::to_string(width) +
                                    "x400:rate=10:duration=0.6 -c:v ffv1 -pix_fmt yuv420p");
}

// The second part is offset by 0.4 s so its time stamps continue where the first part's end, and
// the size change falls on frame 10.
std::string SizeChangeMovie()
{
    const std::string first = testsupport::Fixture(
        "preview_change_a.ts", "-f lavfi -i testsrc=size=320x240:rate=25:duration=0.4 -c:v libx264 -preset ultrafast "
                               "-pix_fmt yuv420p -bsf:v h264_mp4toannexb");
    const std::string second = testsupport::Fixture(
        "preview_change_b.ts", "-f lavfi -i testsrc=size=160x128:rate=25:duration=0.4 -c:v libx264 -preset ultrafast "
                               "-pix_fmt yuv420p -output_ts_offset 0.4");
    return testsupport::JoinedFixture("preview_change.ts", {first, second});
}

// setpts delays the pictures by 0.5 s while the sound starts at 0.
std::string LatePicturesMovie()
{
    return testsupport::Fixture("preview_late_pictures.ts",
                                "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1.5 "
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                "-filter_complex \"[1:v]setpts=PTS+0.5/TB[v]\" -map \"[v]\" -map 0:a "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 -f mpegts");
}

// The second part starts at 0.5 s, so the format change comes halfway through the joined stream.
std::string SoundFormatChangeMovie()
{
    const std::string first = testsupport::Fixture(
        "preview_sound_48k_stereo.ts",
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.5 -ac 2 -c:a mp2 -f mpegts");
    const std::string second = testsupport::Fixture(
        "preview_sound_24k_mono.ts", "-f lavfi -i sine=frequency=440:sample_rate=24000:duration=0.5 -ac 1 "
                                     "-c:a mp2 -output_ts_offset 0.5 -f mpegts");
    return testsupport::JoinedFixture("preview_sound_change.ts", {first, second});
}

std::string TaggedColourMovie(const std::string& matrix, const std::string& colourspace, const std::string& range)
{
    return testsupport::Fixture("preview_colour_" + colourspace + "_" + range + ".mp4",
                                "-f lavfi -i color=c=0xC8503C:size=320x240:rate=25:duration=0.4 "
                                "-vf scale=out_color_matrix=" + matrix + ":out_range=" + range +
                                    " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -colorspace " + colourspace +
                                    " -color_range " + range);
}

// Wrapping the QTimer in this struct keeps Qt's timer type out of the header.
struct FrameTaker::Timer {
    QTimer timer;
};

// The lambda holds frames by reference, so the frame source must outlive this FrameTaker.
FrameTaker::FrameTaker(VideoFrameSource& frames) : timer(std::make_unique<Timer>())
{
    // Every 5 ms the queue is emptied and the frames are discarded, which lets the decoder keep
    // reading sound.
    QObject::connect(&timer->timer, &QTimer::timeout, [&frames] {
        while (frames.PopVideoFrame() != nullptr) {
        }
    });
    timer->timer.start(5);
}

// Defined here, where Timer is a complete type, because unique_ptr needs the full type to destroy
// it.
FrameTaker::~FrameTaker() = default;

} // namespace playbacktest
