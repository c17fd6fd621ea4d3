#pragma once
// The preview's single point of control: holds the movie's path and chosen
// rotation, owns the painter, and at most one decoder and one clock at a time.
// Runs open, load, play/pause, end of movie and reload, and turns the events of
// its decoder and clock into its own (PlayerFailed, PlayerLoaded, PlayerPlaying,
// PlayerPaused, and PlayerMoved after a jump). Window thread only; it takes no lock.

#include "platform/window/EventSource.h"
#include "playback/PlaybackClocks.h"
#include "playback/VideoDecoder.h"
#include "platform/window/WindowMessage.h"
#include "ui/VideoPainter.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>
#include <string>

class VideoPlayer : public EventSource {
public:
    // The painter becomes a child of `window` at (x, y, width, height) once the
    // main window calls GetPainter().Create().
    VideoPlayer(HWND window, float x, float y, float width, float height,
                VideoPainter::Drawing drawing = VideoPainter::Drawing::Automatic);
    // Shutdown must have run.
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Replaces whatever plays by the movie at `path`; it plays once loaded.
    HRESULT Open(const std::string& path);
    void Play();
    // E_FAIL when no movie is loaded.
    HRESULT Pause();
    // Ends the preview but keeps the path and the rotation.
    void Stop();
    // Ends the preview and forgets the movie; S_OK.
    HRESULT Shutdown();
    void RotateClockwise();
    void RotateAntiClockwise();
    // Jumps to `time` (100-ns, kept within the movie): paused, the picture at
    // that time shows and playback stays paused; playing, picture and sound go
    // on from there. A jump made while the movie loads (or loads again at its
    // end) is made once it has loaded. Nothing without a movie.
    void Seek(int64_t time);
    // While the user drags through the movie: the sound and the clock hold,
    // the pictures follow each Seek, and playback goes on at the end of the drag.
    void BeginScrub();
    void EndScrub();
    bool IsScrubbing() const { return scrubbing; }
    // Where the movie is now (100-ns): the clock's time, or the jump waiting
    // for the movie to load.
    int64_t GetPosition();
    // The movie's length (100-ns); 0 when none is loaded or the file does not say.
    int64_t GetDuration() const { return duration; }

    const std::string& GetPath() const { return path; }
    bool IsLoaded() const { return loaded; }
    bool IsPaused() const { return paused; }
    // The user's clockwise quarter turns, counted from the picture as the
    // movie's display matrix shows it.
    int32_t GetRotation() const { return rotation; }
    // How the loaded movie asks to be shown; as stored before it loads.
    const DisplayOrientation& GetDisplayOrientation() const { return orientation; }
    VideoPainter& GetPainter() { return painter; }
    // The current movie's decoder and clock; null when none (for tests and measurements).
    VideoDecoder* GetDecoder() const { return decoder.get(); }
    PlaybackClock* GetClock() const { return clock.get(); }

private:
    HRESULT StartDecoder(const std::string& moviePath);
    // Moves the decoder and the clock to `time`; the clock runs again if playing.
    void MoveTo(int64_t time);
    void PauseSteps();
    void DetachPainter();
    void ReleaseMovie();
    // Listeners. Each carries the generation of the decoder or clock that raised
    // it; events of a replaced or destroyed source are dropped.
    void OnLoaded(uint64_t eventGeneration);
    void OnDecoderFailed(uint64_t eventGeneration);
    void OnPlaybackEnded(uint64_t eventGeneration);

    std::string path;
    bool loaded = false;
    HWND window;
    int32_t rotation = 0;
    DisplayOrientation orientation;
    bool paused = true;
    bool playWhenLoaded = false;
    // Played to its end and loading again: the last picture stays meanwhile.
    bool reloading = false;
    bool scrubbing = false;
    // A jump asked for before the clock existed; -1 when none.
    int64_t pendingSeek = -1;
    int64_t position = 0;  // the last position known, 100-ns
    int64_t duration = 0;  // 100-ns; kept through the reload at the end
    VideoPainter painter;
    std::unique_ptr<VideoDecoder> decoder;
    std::unique_ptr<PlaybackClock> clock;
    // Changes whenever the decoder (and with it the clock) is made or destroyed.
    uint64_t generation = 0;
};
