#include "platform/media/MediaUtils.h"
#include "playback/VideoDecoder.h"

#include "platform/media/MediaGuids.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// One 1500-frame buffer of 48 kHz sound, in 100-ns units.
constexpr int64_t kRampPacketDuration = 312'500;

struct StartedDecoder {
    std::unique_ptr<VideoDecoder> decoder;
    EventRecorder events;
};

std::unique_ptr<StartedDecoder> Start(const std::string& path,
                                      std::shared_ptr<DisplayAdapter> adapter = nullptr)
{
    EnsureMainWindow();
    auto started = std::make_unique<StartedDecoder>();
    started->decoder = std::make_unique<VideoDecoder>(path, std::move(adapter));
    started->events.Listen(*started->decoder, {DecoderLoaded, DecoderFailed});
    EXPECT_EQ(started->decoder->Start(), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !started->events.Events().empty(); }));
    return started;
}

int64_t QueuedAudio(VideoDecoder& decoder)
{
    return decoder.GetBufferedAudioDuration();
}

TEST(VideoDecoderTest, VideoOnlyMovieHasNoSound)
{
    auto started = Start(VideoOnlyMovie());
    VideoDecoder& decoder = *started->decoder;
    ASSERT_EQ(started->events.Events(), std::vector<int32_t>{DecoderLoaded});
    EXPECT_FALSE(decoder.HasAudio());
    std::shared_ptr<MediaType> type;
    EXPECT_EQ(decoder.GetAudioMediaType(&type), E_UNEXPECTED);
    EXPECT_EQ(decoder.GetAudioMediaType(nullptr), E_POINTER);
    EXPECT_EQ(decoder.PopAudioSample(), nullptr) << "returns at once: no sound will ever come";
    EXPECT_EQ(decoder.GetDuration(), 20'000'000);

    // Without a presenter the frames come as RGB32, at most two queued.
    ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr && decoder.IsIdle(); }));
    const DecodedSample* first = decoder.PeekVideoFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->timestamp, 0);
    GUID subtype {};
    ASSERT_EQ(first->mediaType->GetGUID(MF_MT_SUBTYPE, &subtype), S_OK);
    EXPECT_EQ(subtype, MFVideoFormat_RGB32);
    EXPECT_EQ(decoder.GetQueuedVideoFrames(), VideoDecoder::kMaxQueuedVideoFrames);

    // Popping makes room for exactly one more; frames come in order, 40 ms apart.
    int64_t expected = 0;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; })) << i;
        auto frame = decoder.PopVideoFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->timestamp, expected);
        expected += 400'000;
    }
    ASSERT_TRUE(PumpUntil([&] { return decoder.IsIdle(); }));
    EXPECT_EQ(decoder.PopVideoFrame(), nullptr) << "the 2 s movie has 50 frames";
    EXPECT_EQ(decoder.Shutdown(), S_OK);
    PumpFor(50ms);
    EXPECT_EQ(started->events.Events(), std::vector<int32_t>{DecoderLoaded}) << "a normal end raises nothing";
}

TEST(VideoDecoderTest, ReadsSoundUntilMoreThanOneSecondIsQueued)
{
    auto started = Start(RampAudioMovie(3));
    VideoDecoder& decoder = *started->decoder;
    ASSERT_EQ(started->events.Events(), std::vector<int32_t>{DecoderLoaded});
    EXPECT_TRUE(decoder.HasAudio());
    EXPECT_EQ(decoder.PeekVideoFrame(), nullptr);

    // 32 buffers make exactly one second, which is not enough; the 33rd stops the reading.
    const int64_t limit = 33 * kRampPacketDuration;
    ASSERT_TRUE(PumpUntil([&] { return QueuedAudio(decoder) >= limit && decoder.IsIdle(); }));
    EXPECT_EQ(QueuedAudio(decoder), limit);
    EXPECT_EQ(decoder.PeekVideoFrame(), nullptr);

    // Taking one leaves exactly one second queued, so one more is read.
    auto sample = decoder.PopAudioSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->timestamp, 0);
    ASSERT_TRUE(PumpUntil([&] { return QueuedAudio(decoder) == limit && decoder.IsIdle(); }));
    EXPECT_EQ(QueuedAudio(decoder), limit);

    std::shared_ptr<MediaType> type;
    ASSERT_EQ(decoder.GetAudioMediaType(&type), S_OK);
    EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0), 48000u);
    EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_AUDIO_NUM_CHANNELS, 0), 2u);
    EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_AUDIO_BITS_PER_SAMPLE, 0), 16u);
    decoder.Shutdown();
}

TEST(VideoDecoderTest, EndOfSoundDeliversEveryQueuedSampleThenNothing)
{
    auto started = Start(RampAudioMovie(1));
    VideoDecoder& decoder = *started->decoder;
    // Let the decoder reach the end of the stream before anything is taken.
    ASSERT_TRUE(PumpUntil([&] { return decoder.IsIdle(); }));
    int64_t total = 0;
    int64_t expectedTime = 0;
    while (auto sample = decoder.PopAudioSample()) {
        // The container stores time stamps in whole milliseconds.
        EXPECT_NEAR(sample->timestamp, expectedTime, 10'000);
        int64_t sampleDuration = 0;
        ASSERT_EQ(sample->sample->GetSampleDuration(&sampleDuration), S_OK);
        total += sampleDuration;
        expectedTime += sampleDuration;
    }
    EXPECT_EQ(total, 10'000'000);
    EXPECT_FALSE(decoder.HasAudio());
    EXPECT_EQ(decoder.PopAudioSample(), nullptr);
    decoder.Shutdown();
}

TEST(VideoDecoderTest, ShutdownWhileWaitingReturnsPromptlyWithoutAnEvent)
{
    auto started = Start(RampAudioMovie(3));
    VideoDecoder& decoder = *started->decoder;
    ASSERT_TRUE(PumpUntil([&] { return QueuedAudio(decoder) > 10'000'000; }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(decoder.Shutdown(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    PumpFor(50ms);
    EXPECT_EQ(started->events.Events(), std::vector<int32_t>{DecoderLoaded});
    // The queue is still there for a consumer that was mid-way.
    EXPECT_NE(decoder.PopAudioSample(), nullptr);
}

TEST(VideoDecoderTest, ShutdownWakesAConsumerWaitingForSound)
{
    // The consumer takes sound as fast as it is decoded, so it keeps waiting on
    // an empty queue of a stream that has not ended; Shutdown must wake it.
    auto started = Start(RampAudioMovie(3));
    VideoDecoder& decoder = *started->decoder;
    std::atomic<int> taken {0};
    std::thread consumer([&] {
        while (decoder.PopAudioSample() != nullptr) {
            ++taken;
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return taken.load() > 0; }));
    decoder.Shutdown();
    consumer.join(); // hangs if the waiting consumer is never woken
}

TEST(VideoDecoderTest, FileThatIsNotAMovieFails)
{
    testsupport::TempDir folder;
    const std::string path = folder.File("not a movie.mp4");
    std::ofstream(path) << "plain text, no movie here";
    auto started = Start(path);
    EXPECT_EQ(started->events.Events(), std::vector<int32_t>{DecoderFailed});
    EXPECT_FALSE(started->decoder->HasAudio());
    EXPECT_EQ(started->decoder->PeekVideoFrame(), nullptr);
    started->decoder->Shutdown();

    auto missing = Start(folder.File("missing.mp4"));
    EXPECT_EQ(missing->events.Events(), std::vector<int32_t>{DecoderFailed});
    missing->decoder->Shutdown();
}

TEST(VideoDecoderTest, ATypeChangeReachesTheConsumerWithTheFrame)
{
    // Two pictures sizes back to back in one transport stream.
    const std::string joined = SizeChangeMovie();
    ASSERT_FALSE(joined.empty());

    auto started = Start(joined);
    VideoDecoder& decoder = *started->decoder;
    ASSERT_EQ(started->events.Events(), std::vector<int32_t>{DecoderLoaded});
    std::vector<std::unique_ptr<DecodedSample>> frames;
    while (PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }, 1s)) {
        frames.push_back(decoder.PopVideoFrame());
    }
    ASSERT_EQ(frames.size(), 20u);
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_EQ(MFGetAttributeSize(*frames[0]->mediaType, MF_MT_FRAME_SIZE, &width, &height), S_OK);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(frames[0]->streamFlags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED, 0u);
    int changes = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        if ((frames[i]->streamFlags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
            ++changes;
            EXPECT_EQ(i, 10u);
            ASSERT_EQ(MFGetAttributeSize(*frames[i]->mediaType, MF_MT_FRAME_SIZE, &width, &height), S_OK);
            EXPECT_EQ(width, 160u);
            EXPECT_EQ(height, 128u);
        }
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(frames.back()->mediaType, frames[10]->mediaType);
    decoder.Shutdown();
}

// The sound of a movie is read in step with its pictures: while nobody takes
// a frame, neither queue grows past its limit, and what is read of the sound
// ends close to the newest frame.
TEST(VideoDecoderTest, QueuesStayWithinTheirLimitsWhenNothingIsTaken)
{
    auto started = Start(AudioVideoMovie(4));
    VideoDecoder& decoder = *started->decoder;
    ASSERT_TRUE(PumpUntil([&] { return decoder.IsIdle(); }));
    const size_t frames = decoder.GetQueuedVideoFrames();
    EXPECT_GE(frames, VideoDecoder::kMaxQueuedVideoFrames);
    EXPECT_LE(frames, VideoDecoder::kMaxQueuedVideoFramesWithSound);
    // 25 fps: the frames span at least the read-ahead for sound (one more frame made it so).
    EXPECT_GE(int64_t(frames - 1) * 400'000, VideoDecoder::kVideoReadAheadWithSound100ns);
    const int64_t newestFrame = int64_t(frames - 1) * 400'000;
    // AAC frames are 1024 samples (about 21 ms): the last one read may reach that far beyond the lead.
    EXPECT_LE(QueuedAudio(decoder), newestFrame + VideoDecoder::kAudioLeadOverVideo100ns + 220'000);
    EXPECT_GE(QueuedAudio(decoder), newestFrame);

    // Taking frames lets both go on, sound still in step.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
        decoder.PopVideoFrame();
    }
    ASSERT_TRUE(PumpUntil([&] { return decoder.IsIdle(); }));
    EXPECT_LE(decoder.GetQueuedVideoFrames(), VideoDecoder::kMaxQueuedVideoFramesWithSound);
    EXPECT_GT(QueuedAudio(decoder), 20 * 400'000) << "sound was read on as frames were taken";
    decoder.Shutdown();
}

// Sound that changes from 48 kHz stereo to 24 kHz mono part-way reaches the
// consumer in the opening format, with its length kept.
TEST(VideoDecoderTest, SoundOfAChangedFormatIsConvertedToTheOpeningOne)
{
    auto started = Start(SoundFormatChangeMovie());
    VideoDecoder& decoder = *started->decoder;
    ASSERT_EQ(started->events.Events(), std::vector<int32_t>{DecoderLoaded});
    std::shared_ptr<MediaType> opening;
    ASSERT_EQ(decoder.GetAudioMediaType(&opening), S_OK);
    ASSERT_EQ(MFGetAttributeUINT32(*opening, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0), 48000u);
    ASSERT_EQ(MFGetAttributeUINT32(*opening, MF_MT_AUDIO_NUM_CHANNELS, 0), 2u);

    uint64_t frames = 0;
    int64_t lastTime = -1;
    while (auto sample = decoder.PopAudioSample()) {
        ASSERT_NE(sample->mediaType, nullptr);
        EXPECT_EQ(MFGetAttributeUINT32(*sample->mediaType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0), 48000u);
        EXPECT_EQ(MFGetAttributeUINT32(*sample->mediaType, MF_MT_AUDIO_NUM_CHANNELS, 0), 2u);
        EXPECT_EQ(sample->streamFlags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED, 0u);
        // In order (the joined parts' stamps may overlap by a fraction of a millisecond).
        EXPECT_GT(sample->timestamp, lastTime - 10'000);
        lastTime = sample->timestamp;
        std::shared_ptr<MediaBuffer> buffer;
        ASSERT_EQ(sample->sample->ConvertToContiguousBuffer(&buffer), S_OK);
        frames += buffer->GetCurrentLength() / 4;
    }
    // One second in all at 48 kHz (the converter holds back a few samples at the end).
    EXPECT_NEAR(static_cast<double>(frames), 48000.0, 1200.0);
    EXPECT_GT(lastTime, 5'000'000) << "the second part was played too";
    decoder.Shutdown();
}

// A resize of the view reaches the reader before the next picture it makes:
// the frames after those already queued come at the new size, and the
// picture they show keeps its own size and shape.
TEST(VideoDecoderTest, AResizedViewChangesTheSizeOfTheNextPictures)
{
    EnsureMainWindow();
    VideoDecoder decoder(QuadrantMovie(1280, 720), nullptr);
    decoder.SetViewSize(100, 60);
    ASSERT_EQ(decoder.Start(), S_OK);
    const auto next = [&] {
        EXPECT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
        return decoder.PopVideoFrame();
    };
    const auto layoutWidth = [](const DecodedSample& frame) {
        uint32_t width = 0, height = 0, pictureWidth = 0, pictureHeight = 0;
        EXPECT_EQ(MFGetAttributeSize(*frame.LayoutType(), MF_MT_FRAME_SIZE, &width, &height), S_OK);
        EXPECT_EQ(MFGetAttributeSize(*frame.mediaType, MF_MT_FRAME_SIZE, &pictureWidth, &pictureHeight), S_OK);
        EXPECT_EQ(pictureWidth, 1280u);
        EXPECT_EQ(pictureHeight, 720u);
        return width;
    };
    auto first = next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(layoutWidth(*first), 108u);

    decoder.SetViewSize(300, 300);
    std::vector<uint32_t> widths;
    for (int i = 0; i < 10; ++i) {
        auto frame = next();
        ASSERT_NE(frame, nullptr);
        widths.push_back(layoutWidth(*frame));
    }
    // At most the queued frames keep the old size; from the first new one on, all are new.
    const auto firstNew = std::find(widths.begin(), widths.end(), 534u);
    ASSERT_NE(firstNew, widths.end());
    EXPECT_LE(firstNew - widths.begin(), static_cast<ptrdiff_t>(VideoDecoder::kMaxQueuedVideoFrames));
    EXPECT_TRUE(std::all_of(firstNew, widths.end(), [](uint32_t width) { return width == 534u; }));
    EXPECT_TRUE(std::all_of(widths.begin(), firstNew, [](uint32_t width) { return width == 108u; }));
    decoder.Shutdown();
}

// Pictures that come out late for the clock make the decoder leave work out,
// and once they come well ahead of it again, it decodes everything again.
TEST(VideoDecoderTest, DecodesLessOnlyWhilePicturesComeLate)
{
    EnsureMainWindow();
    const std::string movie = testsupport::Fixture(
        "video_only_160x120_8s.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=8 -c:v libx264 -preset "
                                     "ultrafast -pix_fmt yuv420p");
    VideoDecoder decoder(movie, nullptr);
    ASSERT_EQ(decoder.Start(), S_OK);
    const auto take = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; })) << i;
            decoder.PopVideoFrame();
        }
    };
    take(5);
    EXPECT_EQ(decoder.GetDecodeSkipping(), DecodeSkipping::None) << "no clock told yet";

    // A clock far beyond the pictures: each one decoded is late.
    decoder.SetClockTime(100 * kTicksPerSecond);
    take(5 * CatchUpPolicy::kSettlePictures + 5);
    EXPECT_EQ(decoder.GetDecodeSkipping(), DecodeSkipping::LoopFilter);

    // A clock far behind: after five calm runs, one level each, nothing is left out.
    decoder.SetClockTime(-100 * kTicksPerSecond);
    take(5 * CatchUpPolicy::kCalmPictures + 5);
    EXPECT_EQ(decoder.GetDecodeSkipping(), DecodeSkipping::None);
    decoder.Shutdown();
}

} // namespace
