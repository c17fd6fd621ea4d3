#pragma once
// Decodes the previewed movie on a thread of its own and keeps a small stock
// ready: at most two video frames for the painter and a little more than one
// second of sound for the audio clock. Raises DecoderLoaded or DecoderFailed.
//
// Threads: the decode thread owns `reader` and is the only writer of the queue
// tails, the activity flags, the types and `duration`. The window thread calls
// Start, Shutdown, HasAudio, GetAudioMediaType, PeekVideoFrame, PopVideoFrame
// and GetDuration; the audio callback thread calls PopAudioSample.

#include "platform/window/EventSource.h"
#include "playback/DecodedSample.h"
#include "playback/DisplayAdapter.h"
#include "platform/media/SourceReader.h"
#include "util/Utils.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class VideoDecoder : public EventSource {
public:
    // Sound is read ahead until more than this is queued (100-ns units).
    static constexpr int64_t kAudioReadAhead100ns = 10'000'000;
    // Decoded video frames queued at most.
    static constexpr size_t kMaxQueuedVideoFrames = 2;

    // `displayAdapter` may be null: frames then always arrive as RGB32.
    VideoDecoder(std::string path, std::shared_ptr<DisplayAdapter> displayAdapter);
    // Shuts the thread down if the owner has not.
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    HRESULT Start();
    // Stops the decode thread and waits for it; S_OK.
    HRESULT Shutdown();

    // The movie has sound that is still playing or queued.
    bool HasAudio();
    // A copy of the current audio output type.
    HRESULT GetAudioMediaType(std::shared_ptr<MediaType>* type);
    // Waits while no sound is queued and more may come; null once the sound has
    // ended (or the decoder stops) and the queue is empty.
    std::unique_ptr<DecodedSample> PopAudioSample();
    // The oldest queued frame, still owned by the queue and valid until popped;
    // null when none. Only the one consumer that pops may peek.
    const DecodedSample* PeekVideoFrame();
    std::unique_ptr<DecodedSample> PopVideoFrame();
    // The sound will not be played (no output for it): the decode thread stops
    // reading it and drops what is queued, so that nothing piles up.
    void StopAudio();
    // Length of the movie in 100-ns units; 0 when not reported.
    int64_t GetDuration();
    // How much is queued now (for tests and measurements).
    int64_t GetBufferedAudioDuration();
    size_t GetQueuedVideoFrames();

private:
    static void DecodeThreadMain(VideoDecoder* decoder);
    HRESULT CreateReader(bool softwareOnly);
    HRESULT Init();
    HRESULT ChooseVideoOutput();
    HRESULT ReadVideoSample();
    HRESULT ReadAudioSample();
    HRESULT ReadSample(bool audio);
    void ReadDuration();
    HRESULT DropAudioStream();
    HRESULT DecodeLoop();
    bool HasEnoughAudioLocked() const;
    bool HasWorkLocked() const;

    const std::string path;
    std::thread thread; // window thread: Start and Shutdown only
    std::mutex mutex;
    std::condition_variable condition;
    std::shared_ptr<MediaType> audioType;       // guarded by mutex
    std::shared_ptr<MediaType> videoType;       // guarded by mutex
    std::deque<std::unique_ptr<DecodedSample>> videoQueue; // guarded by mutex
    std::deque<std::unique_ptr<DecodedSample>> audioQueue; // guarded by mutex
    std::shared_ptr<SourceReader> reader;       // decode thread only
    int32_t audioStreamIndex = -1;              // decode thread only
    int32_t videoStreamIndex = -1;              // decode thread only
    const std::shared_ptr<DisplayAdapter> displayAdapter;
    int64_t bufferedAudioDuration = 0;          // guarded by mutex
    int64_t duration = 0;                       // guarded by mutex
    bool audioActive = false;                   // written under mutex by the decode thread
    bool videoActive = false;                   // written under mutex by the decode thread
    bool shutdownRequested = false;             // guarded by mutex
    bool audioStopRequested = false;            // guarded by mutex
};
