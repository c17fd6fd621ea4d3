// Damaged movies save what can be read of them: a transport stream with a
// damaged stretch in the middle is saved whole but for that stretch, as the
// ffmpeg tool decodes it, and a camcorder movie whose first sound frames are
// unreadable still saves with its sound.

#include "transcode/RotationTranscoder.h"

#include "platform/media/EncoderRegistry.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/SourceReader.h"
#include "tests/support/TestSupport.h"
#include "transcode/H264ClassFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>

namespace {

using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;

constexpr int kFrames = 200; // 8 s at 25 fps

// Has ffprobe decode the whole first video stream and returns the frames it read; output that is
// not a number reads as 0.
int CountFrames(const std::string& path)
{
    std::string output;
    EXPECT_EQ(RunCommand("ffprobe -v quiet -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames -of csv=p=0 " + ShellQuote(path),
                         &output),
              0);
    return std::atoi(output.c_str());
}

// `whole` with the bytes from `from` to `to` (fractions of its length) overwritten.
std::string Damage(const std::string& whole, double from, double to)
{
    // A fixed seed makes the damaged bytes the same on every run.
    std::mt19937 random(20261216);
    std::string damaged = whole;
    // Fractions scale by the length: 0.45 to 0.55 of a 1,000,000-byte file overwrites bytes 450000
    // to 549999.
    const auto begin = static_cast<size_t>(static_cast<double>(whole.size()) * from);
    const auto end = static_cast<size_t>(static_cast<double>(whole.size()) * to);
    for (size_t i = begin; i < end; ++i) {
        damaged[i] = static_cast<char>(random() & 0xFF);
    }
    return damaged;
}

// Steps the transcoder until it reports progress 1000 or a step fails, and returns the result of
// the last call.
HRESULT Save(TranscodeJob& job)
{
    RotationTranscoder transcoder(&job);
    HRESULT hr = transcoder.Initialize();
    while (SUCCEEDED(hr) && transcoder.GetProgress() < 1000) {
        hr = transcoder.ProcessSample();
    }
    return hr;
}

// The H.264 encoder factory is registered once for the whole suite and unregistered after its last
// test.
class DamagedMovieSaveTest : public testing::Test {
protected:
    static void SetUpTestSuite() { factory_ = RegisterH264EncoderFactory(); }
    static void TearDownTestSuite()
    {
        MFTUnregisterLocal(factory_);
        factory_.reset();
    }
    static std::shared_ptr<H264ClassFactory> factory_;
};
std::shared_ptr<H264ClassFactory> DamagedMovieSaveTest::factory_;

TEST_F(DamagedMovieSaveTest, DamagedTransportStreamSavesTheRest)
{
    const std::string clean = Fixture(
        "damaged_source.ts",
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=8 -f lavfi -i sine=sample_rate=48000:duration=8"
        " -c:v libx264 -preset veryfast -g 25 -c:a aac -f mpegts");
    testsupport::TempDir dir;
    struct Case {
        const char* label;
        double from;
        double to;
    };
    // One large damaged stretch and one of about a hundredth of the file.
    for (const Case& c : {Case {"a tenth in the middle", 0.45, 0.55}, Case {"a few packets", 0.30, 0.31}}) {
        SCOPED_TRACE(c.label);
        const std::string input = dir.File("damaged.ts");
        {
            std::ofstream out(input, std::ios::binary | std::ios::trunc);
            out << Damage(testsupport::ReadFile(clean), c.from, c.to);
        }
        const int cliFrames = CountFrames(input);
        // Frames the damage could cover, plus one: 0.10 × 200 + 1 = 21 and 0.01 × 200 + 1 = 3.
        const int stretch = static_cast<int>((c.to - c.from) * kFrames) + 1;
        // Guards that the damaged fixture still decodes to more than half its frames, so the
        // comparison means something.
        ASSERT_GT(cliFrames, kFrames / 2);

        TranscodeJob job;
        job.inputPath = input;
        job.outputPath = dir.File("saved.mp4");
        job.rotation = 1;
        ASSERT_EQ(Save(job), S_OK);
        const int saved = CountFrames(job.outputPath);
        // The saved movie may differ from the tool's count by at most the damaged stretch.
        EXPECT_NEAR(saved, cliFrames, stretch) << "the tool decodes " << cliFrames;
    }
}

// An AVCHD-like transport stream (H.264 and AC-3) whose sound frames of the
// first nine seconds have lost their sync words, so the container ends its
// probing without a sample rate or channel count.
TEST_F(DamagedMovieSaveTest, CamcorderSoundWithoutAFormatAtTheStart)
{
    const std::string clean = Fixture(
        "camcorder_ac3.mts",
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=12 -f lavfi -i sine=sample_rate=48000:duration=12"
        " -c:v libx264 -preset ultrafast -c:a ac3 -f mpegts");
    std::string movie = testsupport::ReadFile(clean);
    constexpr size_t kTsPacket = 188;
    constexpr int kSoundPid = 0x101; // the ffmpeg tool's first sound stream
    // Three quarters of the packets of a 12-second movie span about its first nine seconds.
    const size_t damagedPackets = movie.size() / kTsPacket * 3 / 4;
    for (size_t p = 0; p < damagedPackets; ++p) {
        auto* packet = reinterpret_cast<uint8_t*>(movie.data() + p * kTsPacket);
        // The 13-bit packet identifier is the low five bits of byte 1 followed by byte 2.
        if ((((packet[1] & 0x1F) << 8) | packet[2]) != kSoundPid) {
            continue;
        }
        // Scanning starts after the 4-byte packet header; i + 1 < 188 keeps each byte pair inside
        // the packet.
        for (size_t i = 4; i + 1 < kTsPacket; ++i) {
            // Each 0x0B 0x77 pair, the AC-3 sync word, is zeroed so those sound frames cannot be
            // found.
            if (packet[i] == 0x0B && packet[i + 1] == 0x77) {
                packet[i] = packet[i + 1] = 0;
            }
        }
    }
    testsupport::TempDir dir;
    TranscodeJob job;
    job.inputPath = dir.File("camcorder.mts");
    job.outputPath = dir.File("saved.mp4");
    job.rotation = 1;
    {
        std::ofstream out(job.inputPath, std::ios::binary);
        out << movie;
    }
    std::string probed;
    RunCommand("ffprobe -v quiet -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 " +
                   ShellQuote(job.inputPath),
               &probed);
    // A sample rate of 0 from ffprobe confirms that the container's probing saw no sound format.
    ASSERT_EQ(std::atoi(probed.c_str()), 0) << "the fixture should hide its sound format";

    std::shared_ptr<SourceReader> reader;
    ASSERT_EQ(MFCreateSourceReaderFromURL(job.inputPath, nullptr, &reader), S_OK);
    auto pcm = std::make_shared<MediaType>();
    pcm->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    pcm->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
    // Asks for PCM on the first sound stream; the reader must still settle on 48 kHz mono despite
    // the hidden format.
    ASSERT_EQ(reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, *pcm), S_OK);
    std::shared_ptr<MediaType> type;
    ASSERT_EQ(reader->GetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, &type), S_OK);
    EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0), 48000u);
    EXPECT_EQ(MFGetAttributeUINT32(*type, MF_MT_AUDIO_NUM_CHANNELS, 0), 1u);
    // The reader is released before the save opens the same file.
    reader.reset();

    ASSERT_EQ(Save(job), S_OK);
    std::string sound;
    RunCommand("ffprobe -v quiet -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 " +
                   ShellQuote(job.outputPath),
               &sound);
    // Only the first three characters are compared, since ffprobe's line ends with a newline.
    EXPECT_EQ(sound.substr(0, 3), "aac");
    // More than 250 frames is more than ten seconds at 25 fps, out of the twelve in the source.
    EXPECT_GT(CountFrames(job.outputPath), 250);
}

} // namespace
