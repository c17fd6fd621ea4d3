#include "playback/VideoPlayer.h"

#include "platform/window/MessageWindow.h"

#include <algorithm>

VideoPlayer::VideoPlayer(HWND window, float x, float y, float width, float height, VideoPainter::Drawing drawing)
    : window(window), painter(window, x, y, width, height, drawing)
{
}

VideoPlayer::~VideoPlayer()
{
    // Shutdown normally ran; a decoder thread must not outlive its listener.
    if (decoder != nullptr || clock != nullptr) {
        LOG_CONDITION_FAILED(decoder == nullptr && clock == nullptr);
        ReleaseMovie();
    }
}

HRESULT VideoPlayer::StartDecoder(const std::string& moviePath)
{
    std::shared_ptr<DisplayAdapter> displayAdapter;
    GUARD_HR(painter.GetDisplayAdapter(&displayAdapter));
    GUARD_CONDITION(displayAdapter != nullptr, E_FAIL);

    decoder = std::make_unique<VideoDecoder>(moviePath, std::move(displayAdapter));
    const uint64_t decoderGeneration = ++generation;
    decoder->AddListener(DecoderLoaded, [this, decoderGeneration] { OnLoaded(decoderGeneration); });
    decoder->AddListener(DecoderFailed, [this, decoderGeneration] { OnDecoderFailed(decoderGeneration); });
    // Known before the first frame: a large movie's first pictures come small too.
    uint32_t viewWidth = 0;
    uint32_t viewHeight = 0;
    painter.GetViewSize(&viewWidth, &viewHeight);
    decoder->SetViewSize(viewWidth, viewHeight);
    GUARD_HR(decoder->Start());
    return S_OK;
}

HRESULT VideoPlayer::Open(const std::string& moviePath)
{
    // The argument may be our own path, which Shutdown empties.
    const std::string newPath = moviePath;
    GUARD_HR(Shutdown());
    const HRESULT hr = StartDecoder(newPath);
    if (FAILED(hr)) {
        LOG_HR_FAILED(hr);
        ReleaseMovie();
        return hr;
    }
    playWhenLoaded = true;
    path = newPath;
    return S_OK;
}

void VideoPlayer::Play()
{
    if (clock != nullptr && paused) {
        if (!scrubbing) {
            clock->Start();
        }
        paused = false;
        Notify(PlayerPlaying);
    }
}

void VideoPlayer::PauseSteps()
{
    LogMessage("VideoPlayer::Pause()\n");
    if (clock != nullptr && !paused) {
        clock->Pause();
        paused = true;
        Notify(PlayerPaused);
    }
}

HRESULT VideoPlayer::Pause()
{
    PauseSteps();
    return clock != nullptr ? S_OK : E_FAIL;
}

void VideoPlayer::DetachPainter()
{
    if (reloading) {
        // The last picture stays as it is shown, turn included, until the reload's first one.
        painter.Reset(nullptr, nullptr, 0, VideoPainter::Picture::Keep);
        return;
    }
    painter.Reset(nullptr, nullptr, 0);
    painter.ClearPendingTurn();
}

void VideoPlayer::ReleaseMovie()
{
    // The clock goes first: closing it ends the audio callbacks that pop from the decoder.
    if (clock != nullptr) {
        clock->Close();
        clock.reset();
    }
    if (decoder != nullptr) {
        decoder->Shutdown();
        decoder.reset();
    }
    ++generation;
}

void VideoPlayer::Stop()
{
    PauseSteps();
    DetachPainter();
    ReleaseMovie();
    playWhenLoaded = false;
}

HRESULT VideoPlayer::Shutdown()
{
    LogMessage("VideoPlayer::Shutdown()\n");
    reloading = false;
    scrubbing = false;
    pendingSeek = -1;
    position = 0;
    duration = 0;
    PauseSteps();
    loaded = false;
    playWhenLoaded = false;
    rotation = 0;
    orientation = {};
    path.clear();
    DetachPainter();
    ReleaseMovie();
    return S_OK;
}

void VideoPlayer::OnLoaded(uint64_t eventGeneration)
{
    LogMessage("VideoPlayer::OnLoaded\n");
    if (eventGeneration != generation || decoder == nullptr || clock != nullptr) {
        return;
    }
    std::unique_ptr<PlaybackClock> newClock;
    HRESULT hr = S_OK;
    if (decoder->HasAudio()) {
        hr = CreateCubebAudioClock(decoder.get(), &newClock);
        if (FAILED(hr)) {
            // No sound device is not "no preview": the picture runs on the wall clock.
            LogMessage("VideoPlayer: sound output unavailable (0x%08x), playing without sound\n",
                       static_cast<unsigned>(hr));
            decoder->StopAudio();
            hr = CreateSystemClock(decoder.get(), &newClock);
        }
    } else {
        hr = CreateSystemClock(decoder.get(), &newClock);
    }
    if (FAILED(hr)) {
        LOG_HR_FAILED(hr);
        return;
    }
    if (newClock == nullptr) {
        LOG_CONDITION_FAILED(newClock != nullptr);
        return;
    }
    clock = std::move(newClock);
    const uint64_t clockGeneration = generation;
    clock->AddListener(PlaybackEnded, [this, clockGeneration] { OnPlaybackEnded(clockGeneration); });
    loaded = true;
    duration = decoder->GetDuration();
    position = 0;
    if (pendingSeek >= 0) {
        // Before the painter takes the first picture: the jump's comes first.
        MoveTo(duration > 0 ? std::min(pendingSeek, duration) : pendingSeek);
        pendingSeek = -1;
    }
    // The first picture shows as other players show it; the user's turns count from there.
    orientation = decoder->GetDisplayOrientation();
    painter.SetMirror(orientation.mirror);
    painter.Reset(decoder.get(), clock.get(), QuarterTurns(orientation.turns + rotation),
                  reloading ? VideoPainter::Picture::Keep : VideoPainter::Picture::Clear);
    reloading = false;
    Notify(PlayerLoaded);
    if (playWhenLoaded) {
        Play();
        playWhenLoaded = false;
    }
}

void VideoPlayer::OnDecoderFailed(uint64_t eventGeneration)
{
    if (eventGeneration != generation || decoder == nullptr) {
        return;
    }
    // Like Shutdown, but the path still names the failed movie for the error box.
    const std::string failedPath = path;
    Shutdown();
    path = failedPath;
    Notify(PlayerFailed);
}

void VideoPlayer::OnPlaybackEnded(uint64_t eventGeneration)
{
    LogMessage("VideoPlayer::OnPlaybackEnded\n");
    // An end raised before a jump back is no end.
    if (eventGeneration != generation || clock == nullptr || !clock->IsAtEnd()) {
        return;
    }
    reloading = true;
    scrubbing = false;
    Stop();
    const HRESULT hr = StartDecoder(path);
    if (FAILED(hr)) {
        LOG_HR_FAILED(hr);
        reloading = false;
        DetachPainter();
        ReleaseMovie();
    }
}

void VideoPlayer::RotateClockwise()
{
    painter.AddPendingTurn(90);
    rotation = (rotation + 1) % 4;
}

void VideoPlayer::RotateAntiClockwise()
{
    painter.AddPendingTurn(-90);
    rotation = (rotation + 3) % 4;
}

void VideoPlayer::MoveTo(int64_t time)
{
    // The clock first: once it has let go of the output, no sound of the old
    // place is taken from the decoder.
    HRESULT hr = clock->Seek(time);
    if (FAILED(hr)) {
        LOG_HR_FAILED(hr);
    }
    decoder->Seek(time);
    position = time;
    if (!paused && !scrubbing) {
        hr = clock->Start();
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
        }
    }
}

void VideoPlayer::Seek(int64_t time)
{
    if (decoder == nullptr) {
        return;
    }
    time = std::max<int64_t>(time, 0);
    if (duration > 0) {
        time = std::min(time, duration);
    }
    if (clock == nullptr) {
        pendingSeek = time;
        position = time;
    } else {
        MoveTo(time);
        painter.ShowNextFrameAtOnce();
    }
    Notify(PlayerMoved);
}

void VideoPlayer::BeginScrub()
{
    if (scrubbing) {
        return;
    }
    scrubbing = true;
    if (clock != nullptr && !paused) {
        clock->Pause();
    }
}

void VideoPlayer::EndScrub()
{
    if (!scrubbing) {
        return;
    }
    scrubbing = false;
    if (clock != nullptr && !paused) {
        const HRESULT hr = clock->Start();
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
        }
    }
}

int64_t VideoPlayer::GetPosition()
{
    if (clock != nullptr && pendingSeek < 0) {
        int64_t time = 0;
        if (SUCCEEDED(clock->GetTime(&time))) {
            position = duration > 0 ? std::min(time, duration) : time;
        }
    }
    return position;
}
