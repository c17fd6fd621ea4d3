#pragma once
// Decodes the previewed movie on a thread of its own and keeps a small stock
// ready for the painter (video frames) and the audio clock (sound). Raises
// DecoderLoaded (once the stock is there: the pictures the sound output needs
// ahead, or as many as are queued at all) or DecoderFailed.
//
// Both queues are bounded (the limits below). The two streams are read in step:
// sound runs at most kAudioLeadOverVideo100ns ahead of the newest decoded frame,
// so that when decoding is slower than real time the sound runs dry with the
// picture and the audio clock waits for both, instead of racing ahead of the
// picture. To keep the sound output fed while the picture keeps up, a movie with
// sound queues up to kVideoReadAheadWithSound100ns of frames, and pictures that
// come out less than kPicturesAheadForSound100ns before their time (less than
// the clock has run, just after the start or a jump) count as behind for the
// catch-up: the decoder skips work while the sound still flows, so that the
// movie plays on at its speed rather than slowed.
//
// Sound whose rate or channel count changes mid-stream is converted to the
// opening format: the clock's output keeps the format it was opened with.
//
// Pictures come from the reader made smaller for the view (SetViewSize), and
// the decoder leaves work out while they come late for the painter's clock
// (SetClockTime, CatchUpPolicy).
//
// A jump (Seek) empties both queues at once under the lock; the decode thread
// then seeks the reader to the key frame before the time and decodes from
// there, dropping what comes before it, so that the first picture queued is
// the one on show at that time and the first sound starts exactly there.
//
// Threads: the decode thread owns `reader` and `resampler` and is the only
// writer of the queue tails, the activity flags, the types and `duration`;
// the window thread empties the queues for a jump. The window thread
// calls Start, Shutdown, Seek, HasAudio, GetAudioMediaType, PeekVideoFrame,
// PopVideoFrame, SetViewSize, SetClockTime, GetDuration and
// GetDisplayOrientation; the audio callback thread calls TryPopAudioSample.

#include "platform/media/DisplayOrientation.h"
#include "platform/media/Resampler.h"
#include "platform/media/SourceReader.h"
#include "platform/window/EventSource.h"
#include "playback/AudioSampleSource.h"
#include "playback/CatchUpPolicy.h"
#include "ui/DecodedSample.h"
#include "ui/DisplayAdapter.h"
#include "ui/VideoFrameSource.h"
#include "util/MediaTime.h"
#include "util/Utils.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class VideoDecoder final : public EventSource, public VideoFrameSource, public AudioSampleSource {
public:
    // Sound is read ahead until more than this is queued (100-ns units).
    static constexpr int64_t kAudioReadAhead100ns = kTicksPerSecond;
    // Sound is read no further than this beyond the newest decoded frame.
    static constexpr int64_t kAudioLeadOverVideo100ns = 60 * kTicksPerMillisecond;
    // Decoded video frames queued at most for a movie without sound.
    static constexpr size_t kMaxQueuedVideoFrames = 2;
    // With sound: frames are queued until they span this much time (more than
    // the sound output's latency), and never more than kMaxQueuedVideoFramesWithSound.
    static constexpr int64_t kVideoReadAheadWithSound100ns = 400 * kTicksPerMillisecond;
    static constexpr size_t kMaxQueuedVideoFramesWithSound = 24;
    // About the sound output's latency: with the sound read only
    // kAudioLeadOverVideo100ns beyond the newest picture, pictures decoded
    // less far ahead of the clock than this soon leave the output without sound.
    static constexpr int64_t kPicturesAheadForSound100ns = 250 * kTicksPerMillisecond;
    // The decode thread and the codec's threads it starts run this much nicer
    // than the window thread: when the machine is short of time the window
    // keeps answering and the picture waits, instead of the other way round.
    static constexpr int kDecodeNiceness = 5;

    // `displayAdapter` may be null: frames then always arrive as RGB32.
    VideoDecoder(std::string path, std::shared_ptr<DisplayAdapter> displayAdapter);
    // Shuts the thread down if the owner has not.
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    HRESULT Start();
    // Stops the decode thread and waits for it; S_OK.
    HRESULT Shutdown();
    // Jumps to `time` (100-ns): what is queued goes at once, and the queues
    // fill again from the picture on show at that time. A jump made while an
    // earlier one is still decoding replaces it.
    void Seek(int64_t time);
    // A jump is waiting for the decode thread or still decoding up to its time.
    bool IsSeeking();

    // The movie has sound that is still playing or queued.
    bool HasAudio();
    // A copy of the current audio output type.
    HRESULT GetAudioMediaType(std::shared_ptr<MediaType>* type);
    // Waits while no sound is queued and more may come; null once the sound has
    // ended (or the decoder stops) and the queue is empty.
    std::unique_ptr<DecodedSample> PopAudioSample();
    // The same without waiting: the audio callback's way.
    AudioTake TryPopAudioSample(std::unique_ptr<DecodedSample>* sample) override;
    // Only the one consumer that pops may peek.
    const DecodedSample* PeekVideoFrame() override;
    std::unique_ptr<DecodedSample> PopVideoFrame() override;
    // Frames decoded from now on that are much larger than this come smaller.
    void SetViewSize(uint32_t width, uint32_t height) override;
    // The clock's time at the painter's latest tick: a picture decoded once
    // its own time has passed came late.
    void SetClockTime(int64_t time) override;
    // The work the decoder leaves out now to keep up (for tests and measurements).
    DecodeSkipping GetDecodeSkipping();
    // The sound will not be played (no output for it): the decode thread stops
    // reading it and drops what is queued, so that nothing piles up.
    void StopAudio();
    // Length of the movie in 100-ns units; 0 when not reported.
    int64_t GetDuration();
    // How the movie asks its pictures to be shown (its display matrix); as
    // stored when it has none or before it has loaded.
    DisplayOrientation GetDisplayOrientation();
    // How much is queued now (for tests and measurements).
    int64_t GetBufferedAudioDuration();
    size_t GetQueuedVideoFrames();
    // The decode thread has nothing to do until something is taken (or it has
    // ended): the queues stay as they are (for tests).
    bool IsIdle();

private:
    static void DecodeThreadMain(VideoDecoder* decoder);
    HRESULT CreateReader(bool softwareOnly);
    HRESULT Init();
    HRESULT ChooseVideoOutput();
    HRESULT ReadVideoSample();
    // Before a picture is read: the view's size and the format the painter takes now.
    HRESULT FollowView();
    // After one was read at `time`: the work to leave out for the next ones.
    HRESULT FollowClock(int64_t time);
    HRESULT ReadAudioSample();
    HRESULT ReadSample(bool audio);
    // Converts sound of a changed format to the opening one (`audioType`).
    HRESULT ConvertToOpeningFormat(const MediaType& format, std::shared_ptr<MediaSample>* sample,
                                   int64_t* sampleDuration);
    void ReadDuration();
    HRESULT DropAudioStream();
    HRESULT ApplySeek(int64_t time);
    // During a jump: whether a decoded sample comes before the jump's time and
    // is left out. A picture at or before the time is kept back as the one
    // that may be on show; a sound sample that crosses the time is cut to start there.
    bool DropBeforeSeekTime(bool audio, std::unique_ptr<DecodedSample>* decoded, int64_t* sampleDuration);
    // Queues a sample unless a newer jump has emptied the queues since it was read.
    void QueueLocked(bool audio, std::unique_ptr<DecodedSample> decoded, int64_t sampleDuration);
    HRESULT DecodeLoop();
    std::unique_ptr<DecodedSample> TakeAudioLocked();
    bool WantsAudioLocked() const;
    bool WantsVideoLocked() const;
    bool HasWorkLocked() const;
    // Enough is queued to start playing without the sound running dry at once.
    bool StockedLocked() const;

    const std::string path;
    std::thread thread; // window thread: Start and Shutdown only
    std::mutex mutex;
    std::condition_variable condition;
    std::shared_ptr<MediaType> audioType;       // guarded by mutex
    std::shared_ptr<MediaType> videoType;       // guarded by mutex
    std::deque<std::unique_ptr<DecodedSample>> videoQueue; // guarded by mutex
    std::deque<std::unique_ptr<DecodedSample>> audioQueue; // guarded by mutex
    std::shared_ptr<SourceReader> reader;       // decode thread only
    // Converts sound of a changed format; null while the format is the opening one.
    std::unique_ptr<Resampler> resampler;       // decode thread only
    std::shared_ptr<MediaType> resamplerInput;  // decode thread only
    CatchUpPolicy catchUp;                      // decode thread only
    int64_t lastPictureTime = INT64_MIN;        // decode thread only: the picture before, for the frame interval
    int64_t firstPictureTime = INT64_MIN;       // decode thread only: the first since the start or the latest jump
    std::shared_ptr<MediaType> videoLayoutType; // the pictures as made smaller; decode thread only
    uint32_t readerViewWidth = 0;               // the view the reader was given; decode thread only
    uint32_t readerViewHeight = 0;              // decode thread only
    uint32_t viewWidth = 0;                     // guarded by mutex
    uint32_t viewHeight = 0;                    // guarded by mutex
    int64_t clockTime = INT64_MIN;              // INT64_MIN until told; guarded by mutex
    DecodeSkipping decodeSkipping = DecodeSkipping::None; // written by the decode thread; guarded by mutex
    std::shared_ptr<SourceReader> interruptible; // guarded by mutex: `reader`, for Shutdown to interrupt
    // Raised by Shutdown; reaches every reader made, while it is still opening too.
    const std::shared_ptr<InterruptFlag> readerInterrupt = std::make_shared<InterruptFlag>();
    int32_t audioStreamIndex = -1;              // decode thread only
    int32_t videoStreamIndex = -1;              // decode thread only
    const std::shared_ptr<DisplayAdapter> displayAdapter;
    int64_t bufferedAudioDuration = 0;          // guarded by mutex
    int64_t audioReadEnd = 0;                   // end of the newest sound read; guarded by mutex
    int64_t videoReadTime = INT64_MIN;         // newest frame read; guarded by mutex
    int64_t duration = 0;                       // guarded by mutex
    bool audioActive = false;                   // written under mutex by the decode thread
    bool videoActive = false;                   // written under mutex by the decode thread
    bool shutdownRequested = false;             // guarded by mutex
    bool idle = false;                          // guarded by mutex
    bool audioStopRequested = false;            // guarded by mutex
    bool seekRequested = false;                 // guarded by mutex
    int64_t seekTime = 0;                       // the jump asked for; guarded by mutex
    // The time the decode thread is decoding towards; INT64_MIN when none. Decode thread only.
    int64_t videoSeekTime = INT64_MIN;
    int64_t audioSeekTime = INT64_MIN;
    // The last picture at or before videoSeekTime; decode thread only.
    std::unique_ptr<DecodedSample> seekPicture;
    bool seekPending = false;                   // requested or not yet reached; guarded by mutex
};
