#pragma once
// Helpers shared by the preview tests: a main window that runs posted listener
// callbacks, a recorder of events, and the fixture movies.

#include "platform/window/EventSource.h"
#include "tests/support/EventLoop.h"
#include "ui/VideoFrameSource.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playbacktest {

// A main window that only runs posted callbacks, set as g_hwndMain; made on
// first use (with the QApplication), kept for the whole run.
void EnsureMainWindow();

inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return testsupport::PumpEventsUntil(done, timeout);
}
inline void PumpFor(std::chrono::milliseconds duration)
{
    testsupport::PumpEventsFor(duration);
}

// Records, in order, the ids that a source raised (listeners run on the window thread).
class EventRecorder {
public:
    void Listen(EventSource& source, std::initializer_list<int32_t> ids);
    std::vector<int32_t> Events() const { return *events; }
    int Count(int32_t id) const;
    void Clear() { events->clear(); }

private:
    // Shared with the posted callbacks, which may run after the recorder is gone.
    std::shared_ptr<std::vector<int32_t>> events = std::make_shared<std::vector<int32_t>>();
};

// Fixture movies, made by the ffmpeg CLI once per build tree.
// 320×240 at 25 fps, 2 s, H.264, no sound.
std::string VideoOnlyMovie();
// 0.4 s of the same, no sound.
std::string ShortVideoOnlyMovie();
// 320×240 H.264 with AAC sound (48 kHz stereo), `seconds` long.
std::string AudioVideoMovie(int seconds);
// Sound only: a stereo ramp (left n mod 30000, right its negative) in 16-bit
// PCM packets of 1500 frames at 48 kHz, `seconds` long.
std::string RampAudioMovie(int seconds);
// Four coloured quadrants: red top left, green top right, blue bottom left,
// white bottom right; 320×240, 1 s.
std::string QuadrantMovie();
// The same quadrants at width × height (even sizes), BT.709 and tagged so, 1 s.
std::string QuadrantMovie(int width, int height);
// One red picture wider than the largest texture the GL driver takes
// (`width`, 400 high), lossless, 0.6 s.
std::string WideRedMovie(int width);

// 320×240 for 0.4 s, then 160×128 in the same transport stream.
std::string SizeChangeMovie();
// A transport stream whose sound starts 0.5 s before its pictures, so that its
// first frame's time is above 0; 320×240 at 25 fps with 48 kHz stereo, 1.5 s.
std::string LatePicturesMovie();
// Sound only: 0.5 s of 48 kHz stereo, then 0.5 s of 24 kHz mono in the same
// transport stream (MPEG audio layer 2).
std::string SoundFormatChangeMovie();
// One colour (200, 80, 60) over the whole 320×240 picture, converted with
// `matrix` (the scale filter's name, such as "bt2020") and tagged with
// `colourspace` and `range` (such as "bt2020nc" and "pc"); 0.4 s.
std::string TaggedColourMovie(const std::string& matrix, const std::string& colourspace, const std::string& range);

// Stands in for the painter where a test plays sound without one: takes every
// queued frame at each turn of the event loop, so that the decoder (which
// reads sound in step with the pictures) keeps reading.
class FrameTaker {
public:
    explicit FrameTaker(VideoFrameSource& frames);
    ~FrameTaker();
    FrameTaker(const FrameTaker&) = delete;
    FrameTaker& operator=(const FrameTaker&) = delete;

private:
    struct Timer;
    std::unique_ptr<Timer> timer;
};

} // namespace playbacktest
