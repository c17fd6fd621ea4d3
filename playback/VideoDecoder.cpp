/*
 * Decodes one movie file on its own thread into a queue of pictures and a queue of PCM sound that
 * other threads drain. The thread loops: it applies a pending jump, drops the sound stream when
 * asked, reads sound up to its limit, then one picture, and sleeps on the condition variable until
 * a consumer, a jump, a stop or Shutdown gives it work. Fields other threads touch are guarded by
 * mutex; some that only the decode thread uses, such as the jump cut-off times and the catch-up
 * policy, are read without it. Start launches the thread once; Shutdown, also run by the
 * destructor, interrupts the reader and joins it.
 */
#include "playback/VideoDecoder.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Pixel formats offered to the presenter, in order of preference.
constexpr uint32_t kPresenterFormats[] = {
    MakeFourCC('A', 'Y', 'U', 'V'),
    MakeFourCC('Y', 'U', 'Y', '2'),
    MakeFourCC('U', 'Y', 'V', 'Y'),
    MakeFourCC('N', 'V', '1', '2'),
};

// A copy of the sound in `sample` without its first `cutBytes` bytes.
HRESULT CutSoundFront(MediaSample& sample, uint32_t cutBytes, std::shared_ptr<MediaSample>* cut)
{
    std::shared_ptr<MediaBuffer> input;
    // Flattens the sample's buffers into one, so the cut is a single offset into it.
    GUARD_HR(sample.ConvertToContiguousBuffer(&input));
    ScopedBufferLock source(*input);
    GUARD_HR(source.Result());
    // Clamped at zero: a 4000-byte sample cut by 1000 keeps 3000 bytes, and cut by 5000 keeps 0.
    const uint32_t kept = source.CurrentLength() - std::min(cutBytes, source.CurrentLength());
    std::shared_ptr<MediaBuffer> output;
    // At least one byte is allocated even when nothing is kept; the current length set below still
    // says how much is sound.
    GUARD_HR(MediaBuffer::Create(std::max<uint32_t>(kept, 1), &output));
    {
        ScopedBufferLock target(*output);
        GUARD_HR(target.Result());
        // Copies the tail, from offset length minus kept to the end, so the dropped bytes are the
        // oldest ones.
        std::copy(source.Data() + (source.CurrentLength() - kept), source.Data() + source.CurrentLength(),
                  target.Data());
    }
    GUARD_HR(output->SetCurrentLength(kept));
    GUARD_HR(MFCreateSample(cut));
    GUARD_HR((*cut)->AddBuffer(std::move(output)));
    return S_OK;
}
} // namespace

VideoDecoder::VideoDecoder(std::string path, std::shared_ptr<DisplayAdapter> displayAdapter)
    : path(std::move(path)), displayAdapter(std::move(displayAdapter))
{
}

VideoDecoder::~VideoDecoder()
{
    Shutdown();
}

HRESULT VideoDecoder::Start()
{
    // One decode thread per decoder: a second Start while the thread is still joinable fails with
    // E_UNEXPECTED.
    GUARD_CONDITION(!thread.joinable(), E_UNEXPECTED);
    thread = std::thread(DecodeThreadMain, this);
    return S_OK;
}

HRESULT VideoDecoder::Shutdown()
{
    {
        // The flag and the interrupt are set under the lock that CreateReader uses to publish a
        // new reader, so either Shutdown sees that reader in interruptible or CreateReader sees
        // the flag and interrupts it itself.
        std::lock_guard lock(mutex);
        shutdownRequested = true;
        readerInterrupt->Raise();
        // A read waiting on the file returns instead of holding up the join.
        if (interruptible) {
            interruptible->Interrupt();
        }
    }
    // Wakes the decode thread's wait and any PopAudioSample caller; both predicates check
    // shutdownRequested.
    condition.notify_all();
    // Makes a second Shutdown, such as the destructor's after an explicit call, a no-op.
    if (thread.joinable()) {
        thread.join();
    }
    return S_OK;
}

void VideoDecoder::Seek(int64_t time)
{
    // The old queues are swapped into locals so their samples are freed when the function returns,
    // after the lock is released.
    std::deque<std::unique_ptr<DecodedSample>> droppedVideo;
    std::deque<std::unique_ptr<DecodedSample>> droppedAudio;
    {
        std::lock_guard lock(mutex);
        seekTime = time;
        seekRequested = true;
        // seekRequested is consumed by the decode thread when it takes the jump; seekPending stays
        // set until the jump's picture is queued, or until ApplySeek finds there are no pictures.
        seekPending = true;
        droppedVideo.swap(videoQueue);
        droppedAudio.swap(audioQueue);
        bufferedAudioDuration = 0;
        // The painter's time from before the jump says nothing about lateness after it.
        clockTime = INT64_MIN;
    }
    condition.notify_all();
}

bool VideoDecoder::IsSeeking()
{
    std::lock_guard lock(mutex);
    return seekPending;
}

bool VideoDecoder::HasAudio()
{
    std::lock_guard lock(mutex);
    // True while sound is still decoded or while any decoded sound is left in the queue.
    return audioActive || !audioQueue.empty();
}

HRESULT VideoDecoder::GetAudioMediaType(std::shared_ptr<MediaType>* type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    std::lock_guard lock(mutex);
    // Sound that was read to its end before anyone asked still plays from the queue.
    GUARD_CONDITION(audioActive || !audioQueue.empty(), E_UNEXPECTED);
    GUARD_CONDITION(audioType != nullptr, E_POINTER);
    *type = audioType->Clone();
    return S_OK;
}

// Caller holds mutex and the queue is not empty. The buffered duration shrinks only when the
// sample reports a duration.
std::unique_ptr<DecodedSample> VideoDecoder::TakeAudioLocked()
{
    std::unique_ptr<DecodedSample> sample = std::move(audioQueue.front());
    audioQueue.pop_front();
    int64_t sampleDuration = 0;
    if (SUCCEEDED(sample->sample->GetSampleDuration(&sampleDuration))) {
        bufferedAudioDuration -= sampleDuration;
    }
    return sample;
}

std::unique_ptr<DecodedSample> VideoDecoder::PopAudioSample()
{
    std::unique_lock lock(mutex);
    // Blocks until a sample arrives, sound ends, or Shutdown runs; in the last two cases it
    // returns null once the queue is empty.
    condition.wait(lock, [this] { return !audioQueue.empty() || !audioActive || shutdownRequested; });
    if (audioQueue.empty()) {
        return nullptr;
    }
    std::unique_ptr<DecodedSample> sample = TakeAudioLocked();
    lock.unlock();
    // Freeing queue room can make WantsAudioLocked true, which the decode thread's wait is
    // checking.
    condition.notify_all();
    return sample;
}

AudioTake VideoDecoder::TryPopAudioSample(std::unique_ptr<DecodedSample>* sample)
{
    // Never waits, so it suits the audio callback. Empty means more may come; Shutdown reports
    // Ended even while sound is still being decoded.
    std::unique_lock lock(mutex);
    if (audioQueue.empty()) {
        // Sound that ended before a jump back comes again.
        return (audioActive || seekRequested) && !shutdownRequested ? AudioTake::Empty : AudioTake::Ended;
    }
    *sample = TakeAudioLocked();
    lock.unlock();
    condition.notify_all();
    return AudioTake::Sample;
}

const DecodedSample* VideoDecoder::PeekVideoFrame()
{
    std::lock_guard lock(mutex);
    // The queue keeps ownership: the pointer dies with PopVideoFrame or with Seek, which frees the
    // whole queue.
    return videoQueue.empty() ? nullptr : videoQueue.front().get();
}

std::unique_ptr<DecodedSample> VideoDecoder::PopVideoFrame()
{
    std::unique_lock lock(mutex);
    if (videoQueue.empty()) {
        return nullptr;
    }
    std::unique_ptr<DecodedSample> frame = std::move(videoQueue.front());
    videoQueue.pop_front();
    lock.unlock();
    // A popped frame can bring the queue under its limit, so the decode thread is woken to read
    // another.
    condition.notify_all();
    return frame;
}

void VideoDecoder::SetViewSize(uint32_t width, uint32_t height)
{
    std::lock_guard lock(mutex);
    // Applied by FollowView on the decode thread before each picture read, and only when it
    // differs from what the reader already has.
    viewWidth = width;
    viewHeight = height;
}

void VideoDecoder::SetClockTime(int64_t time)
{
    std::lock_guard lock(mutex);
    // The painter's time that FollowClock measures lateness against; Seek resets it to INT64_MIN
    // until the painter reports again.
    clockTime = time;
}

DecodeSkipping VideoDecoder::GetDecodeSkipping()
{
    std::lock_guard lock(mutex);
    return decodeSkipping;
}

void VideoDecoder::StopAudio()
{
    {
        std::lock_guard lock(mutex);
        // The decode thread sees the flag in its loop, deselects the sound stream and empties the
        // queue (DropAudioStream); WantsAudioLocked also stops reading at once.
        audioStopRequested = true;
    }
    condition.notify_all();
}

int64_t VideoDecoder::GetDuration()
{
    std::lock_guard lock(mutex);
    // Set once by ReadDuration during Init; left unchanged when the file reports none.
    return duration;
}

DisplayOrientation VideoDecoder::GetDisplayOrientation()
{
    std::lock_guard lock(mutex);
    return videoType != nullptr ? OrientationOfType(*videoType) : DisplayOrientation {};
}

int64_t VideoDecoder::GetBufferedAudioDuration()
{
    std::lock_guard lock(mutex);
    return bufferedAudioDuration;
}

size_t VideoDecoder::GetQueuedVideoFrames()
{
    std::lock_guard lock(mutex);
    return videoQueue.size();
}

bool VideoDecoder::IsIdle()
{
    std::lock_guard lock(mutex);
    return idle;
}

void VideoDecoder::DecodeThreadMain(VideoDecoder* decoder)
{
    LogMessage("VideoDecoder decode thread started\n");
    // Before the reader exists: the codec's threads inherit the niceness.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kDecodeNiceness) != 0) {
        LogMessage("VideoDecoder: the decode thread keeps its priority (errno %d)\n", errno);
    }
    // A read interrupted by Shutdown fails; that is the shutdown, not a failure.
    const auto failedUnasked = [decoder] {
        std::lock_guard lock(decoder->mutex);
        return !decoder->shutdownRequested;
    };
    HRESULT hr = decoder->Init();
    if (FAILED(hr)) {
        // The reader is released on the decode thread, which owns it.
        decoder->reader.reset();
        if (failedUnasked()) {
            decoder->Notify(DecoderFailed);
        }
    } else {
        // DecoderLoaded comes from the loop, once a start is stocked.
        hr = decoder->DecodeLoop();
        if (FAILED(hr) && failedUnasked()) {
            decoder->Notify(DecoderFailed);
        }
    }
    // Nothing more will be decoded: let a consumer waiting for sound finish the queue.
    {
        // Clearing both flags makes PopAudioSample return null once the queue is drained and
        // TryPopAudioSample report Ended; idle tells IsIdle the thread has finished.
        std::lock_guard lock(decoder->mutex);
        decoder->audioActive = false;
        decoder->videoActive = false;
        decoder->idle = true;
    }
    decoder->condition.notify_all();
}

HRESULT VideoDecoder::CreateReader(bool softwareOnly)
{
    // softwareOnly turns on the reader's video processing, which the RGB32 fallback in
    // ChooseVideoOutput depends on.
    Attributes attributes;
    if (softwareOnly) {
        GUARD_HR(attributes.SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1));
    }
    // Shutdown raises this same flag, which is how a blocking read is released.
    GUARD_HR(attributes.SetUnknown(MF_SOURCE_READER_INTERRUPT_FLAG, readerInterrupt));
    // When called again from ChooseVideoOutput, the first reader is dropped before the replacement
    // opens the file.
    reader.reset();
    GUARD_HR(MFCreateSourceReaderFromURL(path, &attributes, &reader));
    {
        std::lock_guard lock(mutex);
        // Publishing under the lock pairs with Shutdown: a Shutdown that ran before this point is
        // caught by the check below.
        interruptible = reader;
        if (shutdownRequested) {
            reader->Interrupt();
        }
    }
    // The stream indices are looked up again for each new reader.
    GUARD_HR(FindStreams(reader.get(), &audioStreamIndex, &videoStreamIndex));
    return S_OK;
}

HRESULT VideoDecoder::Init()
{
    // Video is set up before sound because ChooseVideoOutput may replace the reader, which would
    // lose a sound type set on the old one.
    GUARD_HR(CreateReader(false));

    // A negative index means the file has no stream of that kind.
    if (videoStreamIndex >= 0) {
        GUARD_HR(ChooseVideoOutput());
        GUARD_HR(FollowView());
        std::lock_guard lock(mutex);
        videoActive = true;
    }

    if (audioStreamIndex >= 0) {
        std::shared_ptr<MediaType> pcm;
        GUARD_HR(MFCreateMediaType(&pcm));
        GUARD_HR(pcm->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio));
        GUARD_HR(pcm->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM));
        // Asks for PCM; the reader fills in rate and channels, read back below as the opening
        // format that every later sound sample is converted to.
        GUARD_HR(reader->SetCurrentMediaType(audioStreamIndex, *pcm));
        std::shared_ptr<MediaType> current;
        GUARD_HR(reader->GetCurrentMediaType(audioStreamIndex, &current));
        {
            std::lock_guard lock(mutex);
            audioType = std::move(current);
            audioActive = true;
        }
        // The first sound is queued before the player looks; a failure shows again in the loop.
        ReadAudioSample();
    }

    ReadDuration();
    return S_OK;
}

HRESULT VideoDecoder::ChooseVideoOutput()
{
    std::shared_ptr<MediaType> type;
    GUARD_HR(MFCreateMediaType(&type));
    GUARD_HR(type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
    // Formats are tried in preference order; any the display adapter cannot convert is skipped,
    // and the first the reader accepts wins. Without an adapter every format is skipped.
    for (uint32_t fourcc : kPresenterFormats) {
        if (displayAdapter == nullptr || !displayAdapter->CanConvertFormat(fourcc)) {
            continue;
        }
        GUARD_HR(type->SetGUID(MF_MT_SUBTYPE, FormatGuid(fourcc)));
        if (SUCCEEDED(reader->SetCurrentMediaType(videoStreamIndex, *type))) {
            return S_OK;
        }
    }

    // The presenter takes none of them: decode in software to RGB32.
    GUARD_HR(CreateReader(true));
    // The new reader found its streams again; without video there is nothing to configure.
    GUARD_CONDITION(videoStreamIndex >= 0, E_FAIL);
    GUARD_HR(type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32));
    GUARD_HR(reader->SetCurrentMediaType(videoStreamIndex, *type));
    return S_OK;
}

HRESULT VideoDecoder::ReadVideoSample()
{
    GUARD_HR(FollowView());
    return ReadSample(false);
}

HRESULT VideoDecoder::FollowView()
{
    const auto stream = static_cast<uint32_t>(videoStreamIndex);
    uint32_t width = 0;
    uint32_t height = 0;
    {
        std::lock_guard lock(mutex);
        width = viewWidth;
        height = viewHeight;
    }
    // The first call always reads the types, since there is no layout type yet.
    bool typeChanged = videoLayoutType == nullptr;
    // The reader is told about the view only on a change, so most reads skip the call.
    if (width != readerViewWidth || height != readerViewHeight) {
        GUARD_HR(reader->SetVideoViewSize(stream, width, height));
        readerViewWidth = width;
        readerViewHeight = height;
    }
    GUID subtype {};
    // Checks the adapter again on every picture read, so a painter that loses NV12 support
    // mid-movie gets RGB32 from the next picture on.
    if (videoLayoutType != nullptr && SUCCEEDED(videoLayoutType->GetGUID(MF_MT_SUBTYPE, &subtype)) &&
        subtype == MFVideoFormat_NV12 && displayAdapter != nullptr &&
        !displayAdapter->CanConvertFormat(MakeFourCC('N', 'V', '1', '2'))) {
        // GL failed: QPainter draws what comes from here on, so it comes as RGB32.
        std::shared_ptr<MediaType> rgb32;
        GUARD_HR(MFCreateMediaType(&rgb32));
        GUARD_HR(rgb32->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
        GUARD_HR(rgb32->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32));
        GUARD_HR(reader->SetCurrentMediaType(stream, *rgb32));
        LogMessage("VideoDecoder: the painter no longer takes NV12; pictures come as RGB32\n");
        typeChanged = true;
    }
    // The layout type is the decode thread's own and is set without the lock; the picture type is
    // read by GetDisplayOrientation, so it is set under mutex.
    if (typeChanged) {
        std::shared_ptr<MediaType> layout;
        std::shared_ptr<MediaType> picture;
        GUARD_HR(reader->GetCurrentMediaType(stream, &layout));
        GUARD_HR(reader->GetPictureType(stream, &picture));
        videoLayoutType = std::move(layout);
        std::lock_guard lock(mutex);
        videoType = std::move(picture);
    }
    return S_OK;
}

HRESULT VideoDecoder::FollowClock(int64_t time)
{
    // Spacing from the previous picture: pictures at 400000 and 733333 give 333333; the first
    // picture, or one that steps back, gives 0.
    const int64_t interval = lastPictureTime != INT64_MIN && time > lastPictureTime ? time - lastPictureTime : 0;
    lastPictureTime = time;
    if (firstPictureTime == INT64_MIN) {
        firstPictureTime = time;
    }
    int64_t now = 0;
    bool withSound = false;
    {
        std::lock_guard lock(mutex);
        now = clockTime;
        withSound = audioActive && !audioStopRequested;
    }
    // The first picture (of the movie or after a jump back) shows at once whatever its time.
    if (now == INT64_MIN || interval == 0) {
        return S_OK;
    }
    // From the start or a jump the read-ahead is still filling: a decoder that
    // keeps up has it as far ahead as the clock has run, at least.
    const int64_t aheadNeeded =
        withSound ? std::clamp<int64_t>(now - firstPictureTime, 0, kPicturesAheadForSound100ns) : 0;
    const DecodeSkipping before = catchUp.Current();
    // now minus time is the lateness: positive when the picture is behind the painter's clock.
    const DecodeSkipping next = catchUp.Next(now - time, interval, aheadNeeded);
    // The reader is called only when the policy changes its level, and the level is published for
    // GetDecodeSkipping.
    if (next != before) {
        GUARD_HR(reader->SetDecodeSkipping(static_cast<uint32_t>(videoStreamIndex), next));
        std::lock_guard lock(mutex);
        decodeSkipping = next;
    }
    return S_OK;
}

HRESULT VideoDecoder::ReadAudioSample()
{
    return ReadSample(true);
}

HRESULT VideoDecoder::ReadSample(bool audio)
{
    // The decode thread is the only writer of the flags, so it reads them unlocked.
    bool& active = audio ? audioActive : videoActive;
    // A stream that has ended cannot be read; both callers only read an active stream.
    GUARD_CONDITION(active, E_FAIL);
    const uint32_t streamIndex = static_cast<uint32_t>(audio ? audioStreamIndex : videoStreamIndex);

    uint32_t actualStreamIndex = 0;
    uint32_t streamFlags = 0;
    int64_t timestamp = 0;
    std::shared_ptr<MediaSample> sample;
    GUARD_HR(reader->ReadSample(streamIndex, 0, &actualStreamIndex, &streamFlags, &timestamp, &sample));
    // An error reported by the reader ends decoding, through DecodeLoop's failure.
    GUARD_CONDITION((streamFlags & MF_SOURCE_READERF_ERROR) == 0, E_FAIL);
    // End of stream may come with or without a last sample; the flags are cleared first so that
    // sample, if any, is still handled below.
    if ((streamFlags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
        {
            std::lock_guard lock(mutex);
            active = false;
            if (!audio) {
                // A jump at or past the last picture shows the last picture.
                if (seekPicture != nullptr) {
                    QueueLocked(false, std::move(seekPicture), 0);
                }
                videoSeekTime = INT64_MIN;
                // The jump is finished unless a newer one is already waiting.
                seekPending = seekRequested;
            }
        }
        if (audio) {
            // The cut-off time is the decode thread's own, so it is cleared outside the lock.
            audioSeekTime = INT64_MIN;
        }
        // A consumer waiting for sound learns that none will come.
        condition.notify_all();
    }
    // A read that gives no sample returns S_FALSE and queues nothing.
    if (sample == nullptr) {
        return S_FALSE;
    }

    std::shared_ptr<MediaType> changedType;
    if ((streamFlags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
        GUARD_HR(reader->GetCurrentMediaType(streamIndex, &changedType));
    }
    int64_t sampleDuration = 0;
    if (audio) {
        if (changedType != nullptr) {
            // The output keeps the opening format; the new one is converted from here on.
            std::lock_guard lock(mutex);
            // Same rate and channel count as the opening format: samples pass through unconverted;
            // otherwise the new type becomes the resampler's input.
            const bool opening =
                audioType != nullptr &&
                MFGetAttributeUINT32(*changedType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0) ==
                    MFGetAttributeUINT32(*audioType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0) &&
                MFGetAttributeUINT32(*changedType, MF_MT_AUDIO_NUM_CHANNELS, 0) ==
                    MFGetAttributeUINT32(*audioType, MF_MT_AUDIO_NUM_CHANNELS, 0);
            resamplerInput = opening ? nullptr : std::move(changedType);
            // A resampler built for the previous input type cannot take the new one;
            // ConvertToOpeningFormat builds a fresh one.
            resampler.reset();
            // The consumer sees no type change, because what it receives keeps the opening format.
            streamFlags &= ~MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
            changedType.reset();
        }
        if (resamplerInput != nullptr) {
            GUARD_HR(ConvertToOpeningFormat(*resamplerInput, &sample, &sampleDuration));
        } else {
            // Unconverted sound keeps its own duration; pictures leave sampleDuration at 0.
            GUARD_HR(sample->GetSampleDuration(&sampleDuration));
        }
    }

    auto decoded = std::make_unique<DecodedSample>();
    decoded->sample = std::move(sample);
    decoded->timestamp = timestamp;
    decoded->streamFlags = streamFlags;
    if (!audio) {
        std::shared_ptr<MediaType> picture;
        // On a change the picture type is asked for again and the new layout replaces the old;
        // otherwise the current shared types are reused.
        if (changedType != nullptr) {
            GUARD_HR(reader->GetPictureType(streamIndex, &picture));
            videoLayoutType = std::move(changedType);
        }
        {
            std::lock_guard lock(mutex);
            if (picture != nullptr) {
                videoType = std::move(picture);
            }
            decoded->mediaType = videoType;
        }
        // The picture's shape, colour and turn are its own; its pixels may be fewer.
        decoded->layoutType = videoLayoutType;
    }
    if (audio) {
        // A changed sound format was taken in above: the output keeps the opening one.
        std::lock_guard lock(mutex);
        decoded->mediaType = audioType;
    }
    // True means the sample lies before the jump and is not queued. The read position still
    // advances, so the other stream is read in step: audio ending at 10200000 sets audioReadEnd to
    // 10200000.
    if (DropBeforeSeekTime(audio, &decoded, &sampleDuration)) {
        // Read, so the other stream is read in step, but not queued.
        std::lock_guard lock(mutex);
        if (audio) {
            audioReadEnd = timestamp + sampleDuration;
        } else {
            videoReadTime = timestamp;
        }
        return S_OK;
    }
    if (!audio && seekPicture == nullptr) {
        // Not the first pictures after a jump: they come before the painter's time by design.
        GUARD_HR(FollowClock(timestamp));
    }
    {
        std::lock_guard lock(mutex);
        // The picture kept back is the one on show at the jump time, so it goes into the queue
        // ahead of the first picture after it.
        if (!audio && seekPicture != nullptr) {
            QueueLocked(false, std::move(seekPicture), 0);
        }
        QueueLocked(audio, std::move(decoded), sampleDuration);
    }
    // Video frames wake nobody: the painter polls.
    if (audio) {
        // Wakes PopAudioSample callers waiting for sound.
        condition.notify_all();
    }
    return S_OK;
}

bool VideoDecoder::DropBeforeSeekTime(bool audio, std::unique_ptr<DecodedSample>* decoded, int64_t* sampleDuration)
{
    DecodedSample& sample = **decoded;
    if (!audio) {
        if (videoSeekTime == INT64_MIN) {
            return false;
        }
        // Each picture at or before the jump time replaces the last one kept, freeing it. Jumping
        // to 50000000 with pictures at 49600000, 49800000 and 50000000 keeps only the last; one at
        // 50200000 ends the search.
        if (sample.timestamp <= videoSeekTime) {
            seekPicture = std::move(*decoded);
            return true;
        }
        // Past the time: the picture kept back (if any) is the one on show at it.
        videoSeekTime = INT64_MIN;
        return false;
    }
    if (audioSeekTime == INT64_MIN) {
        return false;
    }
    // Sound that ends at or before the jump time is dropped whole.
    if (sample.timestamp + *sampleDuration <= audioSeekTime) {
        return true;
    }
    const int64_t cutTicks = audioSeekTime - sample.timestamp;
    audioSeekTime = INT64_MIN;
    // A sample starting at or after the jump time, or without a known format, is kept whole.
    if (cutTicks <= 0 || sample.mediaType == nullptr) {
        return false;
    }
    const uint32_t rate = MFGetAttributeUINT32(*sample.mediaType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    // Two bytes per channel: the 16-bit frames the output plays.
    const uint32_t blockAlign = MFGetAttributeUINT32(*sample.mediaType, MF_MT_AUDIO_NUM_CHANNELS, 0) * 2;
    // Whole frames only: cutting a twentieth of a second at 48000 Hz gives 2400 frames, and with 2
    // channels that is 9600 bytes.
    const auto cutFrames = static_cast<uint32_t>(cutTicks * rate / kTicksPerSecond);
    std::shared_ptr<MediaSample> cut;
    const HRESULT hr = CutSoundFront(*sample.sample, cutFrames * blockAlign, &cut);
    if (FAILED(hr)) {
        // The whole sample plays: the sound starts a little early rather than not at all.
        LOG_HR_FAILED(hr);
        return false;
    }
    // The new start comes from the whole frames cut, so the timestamp matches the sound that is
    // left; the duration shrinks by the same amount.
    const int64_t start = sample.timestamp + static_cast<int64_t>(cutFrames) * kTicksPerSecond / rate;
    *sampleDuration -= start - sample.timestamp;
    cut->SetSampleTime(start);
    cut->SetSampleDuration(*sampleDuration);
    sample.sample = std::move(cut);
    sample.timestamp = start;
    return false;
}

void VideoDecoder::QueueLocked(bool audio, std::unique_ptr<DecodedSample> decoded, int64_t sampleDuration)
{
    // While a newer jump waits, anything read from the old place is discarded.
    if (seekRequested) {
        return; // read from the place before the latest jump
    }
    const int64_t time = decoded->timestamp;
    if (audio) {
        audioQueue.push_back(std::move(decoded));
        // bufferedAudioDuration grows here and shrinks in TakeAudioLocked; WantsAudioLocked stops
        // reading above kAudioReadAhead100ns.
        bufferedAudioDuration += sampleDuration;
        audioReadEnd = time + sampleDuration;
    } else {
        videoQueue.push_back(std::move(decoded));
        videoReadTime = time;
        // The first picture queued after the jump's picture was found ends the jump for IsSeeking.
        if (videoSeekTime == INT64_MIN) {
            seekPending = false;
        }
    }
}

HRESULT VideoDecoder::ApplySeek(int64_t time)
{
    LogMessage("VideoDecoder: jump to %lld ms\n", static_cast<long long>(time / kTicksPerMillisecond));
    // If the reader refuses, the error ends DecodeLoop and DecoderFailed is raised.
    GUARD_HR(reader->SetCurrentPosition(time));
    // Sound converted from a changed format starts afresh; the format itself is learned again if it changes.
    resampler.reset();
    seekPicture.reset();
    // The read-ahead that FollowClock expects is counted again from the first picture at the new
    // place.
    firstPictureTime = INT64_MIN;
    // Cut-off times are set only for streams the file has; INT64_MIN means nothing is dropped.
    videoSeekTime = videoStreamIndex >= 0 ? time : INT64_MIN;
    audioSeekTime = audioStreamIndex >= 0 ? time : INT64_MIN;
    // The jump's picture itself may be one that skipping would leave out.
    if (catchUp.Current() != DecodeSkipping::None && videoStreamIndex >= 0) {
        GUARD_HR(reader->SetDecodeSkipping(static_cast<uint32_t>(videoStreamIndex), DecodeSkipping::None));
    }
    // The catch-up policy starts over, matching the skipping level the reader was just reset to.
    catchUp = CatchUpPolicy {};
    std::lock_guard lock(mutex);
    decodeSkipping = DecodeSkipping::None;
    // Without pictures the jump is made once the reader is there.
    seekPending = seekRequested || videoSeekTime != INT64_MIN;
    return S_OK;
}

HRESULT VideoDecoder::ConvertToOpeningFormat(const MediaType& format, std::shared_ptr<MediaSample>* sample,
                                             int64_t* sampleDuration)
{
    std::shared_ptr<MediaType> opening;
    {
        std::lock_guard lock(mutex);
        opening = audioType;
    }
    GUARD_CONDITION(opening != nullptr, E_UNEXPECTED);
    const uint32_t rate = MFGetAttributeUINT32(*opening, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    const uint32_t channels = MFGetAttributeUINT32(*opening, MF_MT_AUDIO_NUM_CHANNELS, 0);
    const uint32_t inputRate = MFGetAttributeUINT32(format, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    const uint32_t inputChannels = MFGetAttributeUINT32(format, MF_MT_AUDIO_NUM_CHANNELS, 0);
    // Zero rates or channel counts are refused before the divisions by them below.
    GUARD_CONDITION(rate > 0 && channels > 0 && inputRate > 0 && inputChannels > 0, MF_E_INVALIDMEDIATYPE);
    // Built once per format change; ReadSample and ApplySeek reset it, so the first sample after
    // either builds a new one.
    if (resampler == nullptr) {
        LogMessage("VideoDecoder: sound changed to %u Hz, %u channels; converting to %u Hz, %u channels\n",
                   inputRate, inputChannels, rate, channels);
        auto created = std::make_unique<Resampler>();
        GUARD_HR(created->SetInputType(0, format, 0));
        GUARD_HR(created->SetOutputType(0, *opening, 0));
        GUARD_HR(created->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0));
        resampler = std::move(created);
    }
    std::shared_ptr<MediaBuffer> input;
    GUARD_HR((*sample)->ConvertToContiguousBuffer(&input));
    // Frames of 16-bit input: bytes divided by two bytes per channel.
    const uint32_t inputFrames = input->GetCurrentLength() / (inputChannels * 2);
    GUARD_HR(resampler->ProcessInput(0, **sample, 0));

    // All the output that is ready, in one buffer: the input's length at the new
    // rate, plus room for what the filter held back from earlier input.
    constexpr uint32_t kSlackFrames = 256;
    const uint32_t bytesPerFrame = channels * 2;
    // Example: 1024 input frames from 44100 to 48000 Hz give 1114 frames plus 256 slack, 1370
    // frames; at two channels the chunk holds 5480 bytes.
    const uint64_t capacityFrames = uint64_t {inputFrames} * rate / inputRate + kSlackFrames;
    std::vector<uint8_t> converted;
    std::shared_ptr<MediaBuffer> chunk;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(capacityFrames * bytesPerFrame), &chunk));
    std::shared_ptr<MediaSample> chunkSample;
    GUARD_HR(MFCreateSample(&chunkSample));
    GUARD_HR(chunkSample->AddBuffer(chunk));
    // Drains every block the resampler has ready into converted; it stops when the resampler needs
    // more input or gives an empty block.
    for (;;) {
        const HRESULT hr = resampler->ProcessOutput(0, *chunkSample);
        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
            break;
        }
        GUARD_HR(hr);
        ScopedBufferLock locked(*chunk);
        GUARD_HR(locked.Result());
        if (locked.CurrentLength() == 0) {
            break;
        }
        converted.insert(converted.end(), locked.Data(), locked.Data() + locked.CurrentLength());
    }

    std::shared_ptr<MediaBuffer> output;
    // At least one byte is allocated; the current length set below may be 0 when the resampler
    // produced nothing yet.
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(std::max<size_t>(converted.size(), 1)), &output));
    {
        ScopedBufferLock locked(*output);
        GUARD_HR(locked.Result());
        std::copy(converted.begin(), converted.end(), locked.Data());
    }
    GUARD_HR(output->SetCurrentLength(static_cast<uint32_t>(converted.size())));
    std::shared_ptr<MediaSample> result;
    GUARD_HR(MFCreateSample(&result));
    GUARD_HR(result->AddBuffer(std::move(output)));
    int64_t time = 0;
    GUARD_HR((*sample)->GetSampleTime(&time));
    *sampleDuration = static_cast<int64_t>(converted.size() / bytesPerFrame) * kTicksPerSecond / rate;
    result->SetSampleTime(time);
    result->SetSampleDuration(*sampleDuration);
    *sample = std::move(result);
    return S_OK;
}

void VideoDecoder::ReadDuration()
{
    AttributeValue value;
    // A file without a duration leaves duration unchanged; the failure is only logged.
    const HRESULT hr = reader->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, &value);
    if (FAILED(hr)) {
        LOG_CONDITION_FAILED(SUCCEEDED(hr));
        return;
    }
    // Only an unsigned 64-bit value is taken as the duration.
    const uint64_t* length = std::get_if<uint64_t>(&value);
    if (length == nullptr) {
        LOG_CONDITION_FAILED(length != nullptr);
        return;
    }
    std::lock_guard lock(mutex);
    duration = static_cast<int64_t>(*length);
}

bool VideoDecoder::WantsAudioLocked() const
{
    // No reading for an ended or stopped stream, or while more than kAudioReadAhead100ns of sound
    // waits in the queue.
    if (!audioActive || audioStopRequested || bufferedAudioDuration > kAudioReadAhead100ns) {
        return false;
    }
    // In step with the picture: no further than a little beyond the newest frame.
    return !videoActive || (videoReadTime != INT64_MIN && audioReadEnd <= videoReadTime + kAudioLeadOverVideo100ns);
}

bool VideoDecoder::WantsVideoLocked() const
{
    if (!videoActive) {
        return false;
    }
    // Below kMaxQueuedVideoFrames a picture is always wanted.
    if (videoQueue.size() < kMaxQueuedVideoFrames) {
        return true;
    }
    // With sound, enough frames that the sound read in step covers the output's latency.
    return audioActive && !audioStopRequested && videoQueue.size() < kMaxQueuedVideoFramesWithSound &&
           videoQueue.back()->timestamp - videoQueue.front()->timestamp < kVideoReadAheadWithSound100ns;
}

HRESULT VideoDecoder::DropAudioStream()
{
    // Unread packets of a deselected stream are not kept by the reader.
    GUARD_HR(reader->SetStreamSelection(static_cast<uint32_t>(audioStreamIndex), false));
    std::deque<std::unique_ptr<DecodedSample>> dropped;
    {
        std::lock_guard lock(mutex);
        audioActive = false;
        dropped.swap(audioQueue);
        bufferedAudioDuration = 0;
    }
    // PopAudioSample callers wake, find audioActive false and an empty queue, and return null.
    condition.notify_all();
    return S_OK;
}

bool VideoDecoder::HasWorkLocked() const
{
    // The wait's wake-up condition: a jump, a stop still to be carried out, or a stream wanting a
    // read.
    return seekRequested || (audioStopRequested && audioActive) || WantsAudioLocked() || WantsVideoLocked();
}

bool VideoDecoder::StockedLocked() const
{
    // Nothing more wanted (or no pictures at all), or as far ahead as the sound needs.
    return seekRequested || !WantsVideoLocked() ||
           (!videoQueue.empty() &&
            videoQueue.back()->timestamp - videoQueue.front()->timestamp >= kPicturesAheadForSound100ns);
}

HRESULT VideoDecoder::DecodeLoop()
{
    bool seek = false;
    int64_t seekAt = 0;
    bool loadedNotified = false;
    // DecoderLoaded is sent at most once per run of the loop, checked at the top and after each
    // read.
    const auto notifyOnceStocked = [this, &loadedNotified] {
        if (loadedNotified) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            if (!StockedLocked()) {
                return;
            }
        }
        Notify(DecoderLoaded);
        loadedNotified = true;
    };
    for (;;) {
        notifyOnceStocked();
        bool readAudio = false;
        bool dropAudio = false;
        {
            std::lock_guard lock(mutex);
            if (shutdownRequested) {
                return S_OK;
            }
            // The jump is taken under the lock; ended streams are reactivated, and audioReadEnd
            // starts at the jump time so sound is read in step from there.
            if (seekRequested) {
                seek = true;
                seekAt = seekTime;
                seekRequested = false;
                // Streams that had ended are read again from the new place.
                videoActive = videoStreamIndex >= 0;
                audioActive = audioStreamIndex >= 0 && !audioStopRequested;
                videoReadTime = INT64_MIN;
                audioReadEnd = seekAt;
                idle = false;
            }
        }
        if (seek) {
            // The reader is called outside the lock; continue checks again, so a jump requested
            // meanwhile is taken before any read.
            GUARD_HR(ApplySeek(seekAt));
            seek = false;
            continue;
        }
        {
            std::lock_guard lock(mutex);
            dropAudio = audioStopRequested && audioActive;
            readAudio = WantsAudioLocked();
        }
        if (dropAudio) {
            GUARD_HR(DropAudioStream());
        }
        // Sound costs little to decode: it is read up to its limit before the next frame.
        while (readAudio) {
            GUARD_HR(ReadAudioSample());
            std::lock_guard lock(mutex);
            readAudio = !shutdownRequested && !seekRequested && WantsAudioLocked();
        }

        bool readVideo = false;
        {
            std::lock_guard lock(mutex);
            readVideo = WantsVideoLocked();
        }
        // One picture per pass, so a jump, a stop or a sound need is seen between pictures.
        if (readVideo) {
            GUARD_HR(ReadVideoSample());
        }
        notifyOnceStocked();

        std::unique_lock lock(mutex);
        // idle is true only while the thread waits, which IsIdle reports.
        idle = true;
        condition.wait(lock, [this] { return shutdownRequested || HasWorkLocked(); });
        idle = false;
    }
}
