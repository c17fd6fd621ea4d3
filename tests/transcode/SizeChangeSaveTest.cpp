// Movies whose pictures change size part-way (joined clips, broadcasts): the
// re-encoding save keeps the first size and fits every other picture into it;
// the lossless save copies the pictures as they are.

#include "tests/transcode/SaveTestSupport.h"
#include "transcode/LosslessRotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// Two seconds of H.264 in a transport stream, its clock starting `offset` seconds in.
std::string TsClip(const std::string& size, int offset)
{
    return testsupport::Fixture("h264_" + size + "_at" + std::to_string(offset) + ".ts",
                                "-f lavfi -i testsrc2=size=" + size +
                                    ":rate=25:duration=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                                    "-output_ts_offset " + std::to_string(offset) + " -f mpegts");
}

// The worst luma PSNR of any picture of `output` against `source` passed
// through the CLI's filters `reference`; `pictures` gets how many were
// compared. Each picture's figure is printed to the log, which outlasts the
// CLI's rebuilding of the filters when the source's size changes.
double WorstPsnr(const std::string& output, const std::string& source, const std::string& reference,
                 size_t* pictures)
{
    std::string log;
    RunCommand("ffmpeg -nostdin -hide_banner -i " + ShellQuote(output) + " -i " + ShellQuote(source) +
                   " -lavfi '[1:v]setpts=PTS-STARTPTS," + reference +
                   ",format=yuv420p[ref];[0:v]setpts=PTS-STARTPTS,format=yuv420p[out];"
                   "[out][ref]psnr,metadata=mode=print:key=lavfi.psnr.psnr.y' -f null - 2>&1",
               &log);
    const std::string key = "lavfi.psnr.psnr.y=";
    double worst = 1000;
    *pictures = 0;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        ++*pictures;
        const std::string value = log.substr(at + key.size(), 3);
        worst = std::min(worst, value == "inf" ? 100.0 : std::atof(log.c_str() + at + key.size()));
    }
    EXPECT_GT(*pictures, 0u) << log;
    return worst;
}

// How many decoded pictures of each size (as "WxH") the movie holds.
std::map<std::string, int> PictureSizes(const std::string& path)
{
    std::string output;
    RunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=width,height -of csv=p=0:s=x " +
                   ShellQuote(path),
               &output);
    std::map<std::string, int> sizes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // A frame with side data gets an empty column after the size.
        while (!line.empty() && (line.back() == 'x' || line.back() == '\r')) {
            line.pop_back();
        }
        if (!line.empty()) {
            ++sizes[line];
        }
    }
    return sizes;
}

// The luma of one picture at `seconds`, `width` bytes a row.
std::string GrayPicture(const std::string& path, double seconds)
{
    std::string output;
    RunCommand("ffmpeg -nostdin -v error -ss " + std::to_string(seconds) + " -i " + ShellQuote(path) +
                   " -frames:v 1 -f rawvideo -pix_fmt gray -",
               &output);
    return output;
}

double MeanOfColumns(const std::string& gray, int width, int first, int last)
{
    const int height = static_cast<int>(gray.size()) / width;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = first; x <= last; ++x) {
            sum += static_cast<unsigned char>(gray[static_cast<size_t>(y) * width + x]);
        }
    }
    return sum / (double(height) * (last - first + 1));
}

class SizeChangeSave : public savetest::RegisteredEncoderTest {};

TEST_F(SizeChangeSave, keepsTheFirstSizeAndFitsEveryOtherPictureIntoIt)
{
    struct Case {
        const char* label;
        std::string first;
        std::string second;
        int width; // of the first pictures, which the copy keeps
        int height;
    };
    const Case cases[] = {
        {"320x240 then 640x480", TsClip("320x240", 0), TsClip("640x480", 2), 320, 240},
        {"640x480 then 320x240", TsClip("640x480", 0), TsClip("320x240", 2), 640, 480},
        // 16:9 pictures in a 4:3 copy: letterboxed, black above and below.
        {"4:3 then 16:9", TsClip("320x240", 0), TsClip("640x360", 2), 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string joined =
            testsupport::JoinedFixture(std::string("joined_") + std::to_string(c.width) + "_" +
                                           c.second.substr(c.second.find_last_of('/') + 1),
                                       {c.first, c.second});
        TempDir dir;
        const std::string output = dir.File("turned.mp4");
        ASSERT_EQ(savetest::SaveWhole(joined, output, 1), S_OK);

        const std::string size = std::to_string(c.width) + ":" + std::to_string(c.height);
        const std::string reference = "scale=" + size + ":force_original_aspect_ratio=decrease,pad=" + size +
                                      ":(ow-iw)/2:(oh-ih)/2:black,transpose=clock";
        size_t pictures = 0;
        EXPECT_GE(WorstPsnr(output, joined, reference, &pictures), 30.0);
        EXPECT_EQ(pictures, 100u);
        const std::map<std::string, int> sizes = PictureSizes(output);
        EXPECT_EQ(sizes, (std::map<std::string, int> {{std::to_string(c.height) + "x" + std::to_string(c.width), 100}}));

        // Turned clockwise, the bars above and below are at the right and the left.
        const std::string gray = GrayPicture(output, 3.0);
        ASSERT_EQ(gray.size(), static_cast<size_t>(c.width * c.height));
        const int bar = c.width == 320 && c.second.find("640x360") != std::string::npos ? 30 : 0;
        if (bar > 0) {
            // Read back as full-range grey, black is 0.
            EXPECT_LT(MeanOfColumns(gray, c.height, 0, bar - 4), 3.0);
            EXPECT_LT(MeanOfColumns(gray, c.height, c.height - bar + 3, c.height - 1), 3.0);
        }
        EXPECT_GT(MeanOfColumns(gray, c.height, bar + 4, c.height - bar - 5), 40.0);
    }
}

TEST(SizeChangeLosslessSave, copiesThePicturesAsTheyAre)
{
    const std::string joined =
        testsupport::JoinedFixture("joined_lossless_320_640.ts", {TsClip("320x240", 0), TsClip("640x480", 2)});
    TempDir dir;
    const std::string output = dir.File("turned.mp4");
    TranscodeJob job(joined, output, 1, TranscodeKind::LosslessTurn);
    LosslessRotator rotator(&job);
    HRESULT hr = rotator.Initialize();
    while (SUCCEEDED(hr) && rotator.GetProgress() < 1000) {
        hr = rotator.ProcessSample();
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(PictureSizes(output), (std::map<std::string, int> {{"320x240", 50}, {"640x480", 50}}));
}

} // namespace
