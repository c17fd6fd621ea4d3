// Sound that other tools keep but a plain copy cannot: AAC in Matroska whose
// own times repeat or step back is copied where its times can be kept in
// order and encoded afresh where they cannot, and a movie whose sound tracks
// do not decode saves its picture alone, saying so.

#include "tests/support/SoundTrackMovies.h"
#include "tests/support/TestSupport.h"
#include "tests/transcode/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using savetest::ProbeNumber;
using savetest::ProbeValue;
using savetest::SaveWhole;
using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

using SoundTrackSaveTest = savetest::RegisteredEncoderTest;

constexpr const char* kStartedOver = "saving again with the sound encoded afresh";

// MPEG-4 Visual pictures with B-frames and 6-channel AAC at 48 kHz in
// Matroska, as older encoders wrote them; 3 s.
std::string MatroskaMovie()
{
    return Fixture("mkv_mpeg4_aac51.mkv",
                   "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -f lavfi -i sine=sample_rate=48000:duration=3"
                   " -c:v mpeg4 -bf 2 -c:a aac -ac 6");
}

// The same movie with its sound's time stamps rewritten by `expression` (of
// the setts bitstream filter).
std::string RestampedMatroska(const std::string& name, const std::string& expression)
{
    return Fixture(name, "-i " + ShellQuote(MatroskaMovie()) + " -c copy -bsf:a " + ShellQuote("setts=" + expression));
}

std::string SoundHash(const std::string& path)
{
    std::string hash;
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map 0:a:0 -c copy -f hash -hash md5 -", &hash);
    return hash;
}

std::string LogSince(size_t offset)
{
    const std::string log = testsupport::ReadFile(LogFilePath());
    return offset < log.size() ? log.substr(offset) : std::string();
}

int CountFrames(const std::string& path)
{
    return static_cast<int>(ProbeNumber(path, "v:0", "nb_read_frames"));
}

TEST_F(SoundTrackSaveTest, matroskaAac_isCopiedInOrderOrEncodedAfresh_withItsStart)
{
    struct Case {
        const char* name;
        std::string source;
        bool copied;
    };
    const Case cases[] = {
        {"as written", MatroskaMovie(), true},
        // The first picture comes 2.26 s after the sound, which waits in the
        // reader's queue while the set-up reads that picture.
        {"pictures late", Fixture("mkv_mpeg4_aac51_pictures_late.mkv",
                                  "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -f lavfi -i "
                                  "sine=sample_rate=48000:duration=5 -filter_complex '[0:v]setpts=PTS+2.26/TB[v]' "
                                  "-map 1:a -map '[v]' -c:v mpeg4 -bf 2 -c:a aac -ac 6"),
         true},
        // Matroska allows a repeated stamp, MP4 does not: the packet follows the one before.
        {"a stamp repeated", RestampedMatroska("mkv_aac_stamp_repeated.mkv", "ts=if(eq(N\\,40)\\,PREV_OUTPTS\\,PTS)"),
         true},
        // One packet stamped a second ahead: the sound after it steps back.
        {"a stamp a second ahead", RestampedMatroska("mkv_aac_stamp_ahead.mkv", "pts=if(eq(N\\,40)\\,PTS+1000\\,PTS)"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        const size_t logStart = testsupport::ReadFile(LogFilePath()).size();
        ASSERT_EQ(S_OK, SaveWhole(c.source, out, 1));
        EXPECT_EQ("aac", ProbeValue(out, "a:0", "codec_name"));
        if (c.copied) {
            EXPECT_EQ(SoundHash(c.source), SoundHash(out)) << "the packets are copied as they are";
            EXPECT_EQ(6, ProbeNumber(out, "a:0", "channels"));
        } else {
            EXPECT_NE(LogSince(logStart).find(kStartedOver), std::string::npos);
            EXPECT_EQ(2, ProbeNumber(out, "a:0", "channels"));
        }
        const double soundFrame = 1024.0 / 48000;
        EXPECT_NEAR(ProbeNumber(c.source, "a:0", "start_time"), ProbeNumber(out, "a:0", "start_time"), soundFrame);
        EXPECT_NEAR(ProbeNumber(c.source, "v:0", "start_time"), ProbeNumber(out, "v:0", "start_time"), soundFrame);
        EXPECT_EQ(CountFrames(c.source), CountFrames(out));
    }
}

TEST_F(SoundTrackSaveTest, soundThatDoesNotDecode_isLeftOutAndThePictureSaved)
{
    struct Case {
        const char* name;
        std::string source;
        const char* why; // in the log line that leaves the track out
        int channels;    // of the sound saved; 0 for none
    };
    const Case cases[] = {
        {"an AAC track without packets", testsupport::EmptySoundTrackTs(), "none of its frames decodes", 0},
        {"a sample entry of an unknown format", testsupport::UnknownSoundFormatMp4(), "no decoder for its codec", 0},
        // The second track is mono: it is the one saved.
        {"the first of two tracks unknown", testsupport::UnknownFirstOfTwoSoundTracksMkv(), "no decoder for its codec",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        const size_t logStart = testsupport::ReadFile(LogFilePath()).size();
        bool leftOut = false;
        ASSERT_EQ(S_OK, SaveWhole(c.source, out, 1, [&](const RotationTranscoder& transcoder, HRESULT, bool) {
            leftOut = transcoder.LeftOutSound();
        }));
        EXPECT_EQ(leftOut, c.channels == 0);
        const std::string log = LogSince(logStart);
        EXPECT_NE(log.find(std::string("Sound stream 1 is left out: ")), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos);
        EXPECT_EQ(CountFrames(c.source), CountFrames(out)) << "every picture the ffmpeg tool decodes";
        if (c.channels == 0) {
            EXPECT_EQ("", ProbeValue(out, "a", "codec_name"));
        } else {
            EXPECT_EQ(c.channels, ProbeNumber(out, "a:0", "channels"));
        }
    }
}

} // namespace
