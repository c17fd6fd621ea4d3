#include "transcode/RotationTranscoder.h"

#include "platform/media/EncoderRegistry.h"
#include "tests/support/TestSupport.h"
#include "transcode/H264ClassFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// Saves run as in the program: with the H.264 factory registered.
class RotationTranscoderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { factory_ = RegisterH264EncoderFactory(); }
    static void TearDownTestSuite()
    {
        MFTUnregisterLocal(factory_);
        factory_.reset();
    }

    static HRESULT Save(const std::string& input, const std::string& output, int rotation)
    {
        TranscodeJob job;
        job.inputPath = input;
        job.outputPath = output;
        job.rotation = rotation;
        RotationTranscoder transcoder(&job);
        HRESULT hr = transcoder.Initialize();
        uint32_t last = 0;
        while (SUCCEEDED(hr) && transcoder.GetProgress() < 1000) {
            hr = transcoder.ProcessSample();
            EXPECT_GE(transcoder.GetProgress(), last);
            last = transcoder.GetProgress();
        }
        return hr;
    }

    static std::shared_ptr<H264ClassFactory> factory_;
};
std::shared_ptr<H264ClassFactory> RotationTranscoderTest::factory_;

std::string ProbeValue(const std::string& path, const std::string& stream,
                       const std::string& entry)
{
    std::string output;
    RunCommand("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" +
                   entry + " -of default=noprint_wrappers=1:nokey=1 " + ShellQuote(path),
               &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

double ProbeNumber(const std::string& path, const std::string& stream, const std::string& entry)
{
    const std::string text = ProbeValue(path, stream, entry);
    return text.empty() ? -1.0 : std::atof(text.c_str());
}

// Average PSNR (YUV, as the psnr filter reports it) of `output` against the
// source passed through the filter chain `reference`.
double Psnr(const std::string& output, const std::string& source, const std::string& reference)
{
    std::string log;
    RunCommand("ffmpeg -nostdin -hide_banner -i " + ShellQuote(output) + " -i " + ShellQuote(source) +
                   " -lavfi '[1:v]" + reference + ",format=yuv420p[ref];[0:v]format=yuv420p[out];"
                   "[out][ref]psnr' -f null - 2>&1",
               &log);
    std::smatch match;
    if (!std::regex_search(log, match, std::regex("average:([0-9.]+|inf)"))) {
        ADD_FAILURE() << "no PSNR in: " << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return 0;
    }
    return match[1] == "inf" ? 100.0 : std::atof(match[1].str().c_str());
}

std::string Clip(const std::string& name, const std::string& size, const std::string& audio,
                 const std::string& extra = "")
{
    std::string args = "-f lavfi -i testsrc2=size=" + size + ":rate=25:duration=2 ";
    if (!audio.empty()) {
        args += "-f lavfi -i " + audio + " ";
    }
    args += extra + " -c:v libx264 -preset ultrafast -crf 12";
    if (!audio.empty()) {
        args += " -c:a aac -b:a 128k -shortest";
    }
    return Fixture(name, args);
}

std::string StereoClip()
{
    return Clip("saving_320x240_44k_stereo.mp4", "320x240",
                "sine=frequency=440:sample_rate=44100:duration=2", "-ac 2 -pix_fmt yuv420p");
}

struct Case {
    const char* name;
    int rotation;
    const char* reference; // the CLI's own turn of the source
    int width;
    int height;
    double minPsnr;
};

TEST_F(RotationTranscoderTest, turnsEveryRotation_matchingTheCliTurn)
{
    const std::string source = StereoClip();
    ASSERT_FALSE(source.empty());
    const Case cases[] = {
        {"quarter", 1, "transpose=1", 240, 320, 42},
        {"half", 2, "hflip,vflip", 320, 240, 42},
        {"threeQuarters", 3, "transpose=2", 240, 320, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        ASSERT_EQ(S_OK, Save(source, out, c.rotation));
        EXPECT_EQ(c.width, ProbeNumber(out, "v:0", "width"));
        EXPECT_EQ(c.height, ProbeNumber(out, "v:0", "height"));
        EXPECT_GE(Psnr(out, source, c.reference), c.minPsnr);
        EXPECT_NEAR(ProbeNumber(source, "v:0", "nb_read_frames"),
                    ProbeNumber(out, "v:0", "nb_read_frames"), 1);
        EXPECT_NEAR(ProbeNumber(source, "v:0", "duration"), ProbeNumber(out, "v:0", "duration"), 0.04);
        // 44.1 kHz stereo passes through to AAC at the same rate.
        EXPECT_EQ(44100, ProbeNumber(out, "a:0", "sample_rate"));
        EXPECT_EQ(2, ProbeNumber(out, "a:0", "channels"));
        EXPECT_NEAR(ProbeNumber(source, "a:0", "duration"), ProbeNumber(out, "a:0", "duration"), 0.05);
    }
}

TEST_F(RotationTranscoderTest, missingInput_failsWithoutMakingAnOutput)
{
    TempDir dir;
    EXPECT_TRUE(FAILED(Save(dir.File("absent.mp4"), dir.File("out.mp4"), 1)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RotationTranscoderTest, movieWithoutVideo_isUnexpected)
{
    const std::string sound = Fixture("saving_sound_only.m4a",
                                      "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
    TempDir dir;
    EXPECT_EQ(E_UNEXPECTED, Save(sound, dir.File("out.mp4"), 1));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
