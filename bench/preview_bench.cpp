// Plays SECONDS of a movie (by the playback clock, as other players count a
// length) through the preview (player, decoder, clock, GL painter) in a window
// and reports how well the picture kept to the clock:
//   preview_bench INPUT SECONDS
// Last line: shown=N dropped=M offset_med_ms=X offset_p95_ms=Y offset_max_ms=O repaint_med_ms=Z
//            repaint_max_ms=W cpu_s=C stall_max_ms=S end_offset_ms=E paints=P wall_s=T
//   shown      frames that were drawn while playing, the first picture (often drawn
//              before the clock starts) included
//   dropped    frames popped from the decoder but never drawn (overtaken before a repaint);
//              frames the decoder skipped are in neither count
//   paints     repaints that drew a frame, new or not (more than shown: repaints without a new frame)
//   wall_s     seconds from playing to the clock reaching SECONDS
//   offset     clock time minus the drawn frame's time stamp, at every repaint that drew
//   repaint    window-thread time per repaint (median and longest)
//   cpu_s      user + system CPU seconds of the whole process
//   stall_max  the longest gap between two ticks of a 16 ms timer on the window thread
//              during playback; stall_at_s says when it ended (seconds after playing began)
//   end_offset clock time minus the time stamp of the frame on show, at the end
// Needs an X display and, for sound, a PulseAudio server: source scripts/test-env.sh
// and run pivora_start_services first on a headless machine.

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowMessageHandler.h"
#include "playback/PlaybackClocks.h"
#include "playback/SoundOutputContext.h"
#include "playback/VideoPlayer.h"
#include "util/MediaTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class CallbackRunner final : public WindowMessageHandler {
public:
    LRESULT OnWindowMessage(HWND, const WindowMessage& message) override
    {
        return message.msg == WM_RUN_CALLBACK ? RunWindowCallback(message.lParam) : 0;
    }
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT SECONDS\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    const double seconds = std::atof(argv[2]);
    if (seconds <= 0) {
        std::fprintf(stderr, "SECONDS must be positive\n");
        return 2;
    }

    QApplication application(argc, argv);
    SoundOutputContext soundOutput;
    if (!soundOutput.IsOpen()) {
        std::fprintf(stderr, "no sound output: the movie plays on the wall clock\n");
    }
    CallbackRunner runner;
    MessageWindow window(&runner);
    window.setWindowTitle("preview_bench");
    window.resize(651, 381);
    g_hwndMain = &window;
    window.show();

    int result = 0;
    {
        VideoPlayer player(&window, 10.0f, 40.0f, 361.0f, 331.0f);
        player.GetPainter().Create();

        std::vector<double> offsetsMs;
        std::vector<double> repaintMs;
        long shown = 0;
        long taken = 0;
        long paints = 0;
        bool measuring = false;
        int64_t countedFrameTime = -1; // the last frame counted as shown
        player.GetPainter().SetRepaintObserver([&](const RepaintReport& report) {
            if (!measuring) {
                return;
            }
            ++paints;
            repaintMs.push_back(report.paintMs);
            offsetsMs.push_back(TicksToMilliseconds(report.clockTime - report.frameTime));
            if (report.framesTaken > 0 && report.frameTime != countedFrameTime) {
                taken += report.framesTaken;
                ++shown;
                countedFrameTime = report.frameTime;
            }
        });

        // A timer of its own on the window thread: a gap between its ticks is a freeze.
        QTimer stallTimer;
        stallTimer.setTimerType(Qt::PreciseTimer);
        QElapsedTimer sinceTick;
        double stallMaxMs = 0;
        QElapsedTimer sincePlaying;
        double stallAtS = 0;
        double endOffsetMs = 0;
        double wallS = 0;
        const auto finish = [&] {
            measuring = false;
            wallS = static_cast<double>(sincePlaying.elapsed()) / 1000.0;
            int64_t clockTime = 0;
            const DecodedSample* frame = player.GetPainter().GetCurrentFrame();
            if (player.GetClock() != nullptr && frame != nullptr && SUCCEEDED(player.GetClock()->GetTime(&clockTime))) {
                endOffsetMs = TicksToMilliseconds(clockTime - frame->timestamp);
            }
            QCoreApplication::exit(0);
        };
        // The end: the clock at the length, less a tick, or the movie at its end (it loads again).
        QObject::connect(&stallTimer, &QTimer::timeout, [&] {
            int64_t clockTime = 0;
            if (measuring && player.GetClock() != nullptr && SUCCEEDED(player.GetClock()->GetTime(&clockTime)) &&
                TicksToMilliseconds(clockTime) >= seconds * 1000.0 - VideoPainter::kRepaintIntervalMs) {
                finish();
                return;
            }
            if (measuring && sinceTick.isValid()) {
                const double gapMs = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
                if (gapMs > stallMaxMs) {
                    stallMaxMs = gapMs;
                    stallAtS = static_cast<double>(sincePlaying.elapsed()) / 1000.0;
                }
            }
            sinceTick.start();
        });
        stallTimer.start(VideoPainter::kRepaintIntervalMs);

        bool failed = false;
        player.AddListener(PlayerFailed, [&] {
            failed = true;
            QCoreApplication::exit(0);
        });
        player.AddListener(PlayerLoaded, [&] {
            if (measuring) {
                finish();
            }
        });
        player.AddListener(PlayerPlaying, [&] {
            measuring = true;
            // The first picture may be drawn before the clock starts; it is shown all the same.
            if (const DecodedSample* first = player.GetPainter().GetCurrentFrame(); first != nullptr) {
                shown = 1;
                taken = 1;
                countedFrameTime = first->timestamp;
            }
            // Gaps count from here: opening the movie and its sound output come before.
            sinceTick.start();
            sincePlaying.start();
            // A clock that stops short of the length ends the run all the same.
            QTimer::singleShot(static_cast<int>(seconds * 3000.0) + 10000, &application, finish);
        });
        // Open once the GL context exists, so that frames come as NV12 as in the program.
        // (exit, not quit: quit asks the windows to close, which the message window refuses.)
        QTimer::singleShot(200, &application, [&] {
            if (FAILED(player.Open(input))) {
                failed = true;
                QCoreApplication::exit(0);
            }
        });
        application.exec();
        player.Shutdown();

        if (failed) {
            std::fprintf(stderr, "cannot play %s\n", input.c_str());
            result = 1;
        } else {
            std::printf("shown=%ld dropped=%ld offset_med_ms=%.1f offset_p95_ms=%.1f offset_max_ms=%.1f "
                        "repaint_med_ms=%.2f repaint_max_ms=%.2f cpu_s=%.2f stall_max_ms=%.1f stall_at_s=%.2f "
                        "end_offset_ms=%.1f paints=%ld wall_s=%.2f\n",
                        shown, taken - shown, Percentile(offsetsMs, 0.5), Percentile(offsetsMs, 0.95),
                        Percentile(offsetsMs, 1.0), Percentile(repaintMs, 0.5), Percentile(repaintMs, 1.0),
                        ProcessCpuSeconds(), stallMaxMs, stallAtS, endOffsetMs, paints, wallS);
        }
    }
    window.Destroy();
    return result;
}
