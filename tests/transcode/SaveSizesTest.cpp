// Odd and unusual picture sizes through a real save, every turn: the saved
// size, the frame count and every pixel against the CLI's own turn of a
// lossless source (so a pixel left unwritten or written from stale memory
// shows as a large difference).
#include "platform/media/EncoderRegistry.h"
#include "tests/support/TestSupport.h"
#include "tests/transcode/SaveTestSupport.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/RotationTranscoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using savetest::SaveWhole;

constexpr int kFrames = 10;

// The luma of every frame, as raw bytes, after the filter chain `filters`.
std::string Luma(const std::string& movie, const std::string& filters, const std::string& raw)
{
    const std::string vf = filters.empty() ? "" : " -vf " + ShellQuote(filters);
    EXPECT_EQ(0, RunCommand("ffmpeg -v error -y -i " + ShellQuote(movie) + vf +
                            " -f rawvideo -pix_fmt gray " + ShellQuote(raw)));
    return testsupport::ReadFile(raw);
}

TEST(SaveSizes, oddAndUnusualSizes_saveTurnedWithEveryPixel)
{
    const auto factory = RegisterH264EncoderFactory();
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{2, 2}, {18, 10}, {360, 240}, {540, 320}, {97, 61}};
    for (const Size& size : sizes) {
        const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
        // Lossless 4:4:4, so odd sizes stay odd and the reference is exact.
        const std::string source =
            Fixture("sizes_" + dims + ".mkv", "-f lavfi -i testsrc2=size=" + dims + ":rate=25 -frames:v " +
                                                  std::to_string(kFrames) + " -pix_fmt yuv444p -c:v ffv1");
        ASSERT_FALSE(source.empty()) << dims;
        for (int rotation = 1; rotation <= 3; ++rotation) {
            SCOPED_TRACE(dims + " turned " + std::to_string(rotation));
            TempDir dir;
            const std::string out = dir.File("out.mp4");
            ASSERT_EQ(S_OK, SaveWhole(source, out, rotation));
            const bool quarter = rotation != 2;
            const int turnedWidth = quarter ? size.height : size.width;
            const int turnedHeight = quarter ? size.width : size.height;
            const int width = turnedWidth / 2 * 2;
            const int height = turnedHeight / 2 * 2;
            // The odd edge the rotator cannot place: the first column for
            // turns 1 and 2, the first row for turns 2 and 3.
            const int x = (rotation != 3 && turnedWidth % 2 != 0) ? 1 : 0;
            const int y = (rotation != 1 && turnedHeight % 2 != 0) ? 1 : 0;
            const char* turn = rotation == 1 ? "transpose=1" : rotation == 2 ? "hflip,vflip" : "transpose=2";
            const std::string reference =
                Luma(source,
                     std::string(turn) + ",crop=" + std::to_string(width) + ":" + std::to_string(height) +
                         ":" + std::to_string(x) + ":" + std::to_string(y),
                     dir.File("reference.gray"));
            const std::string saved = Luma(out, "", dir.File("saved.gray"));
            ASSERT_EQ(size_t {static_cast<size_t>(width * height * kFrames)}, reference.size());
            ASSERT_EQ(reference.size(), saved.size());
            double total = 0;
            int worst = 0;
            for (size_t i = 0; i < saved.size(); ++i) {
                const int difference = std::abs(static_cast<uint8_t>(saved[i]) - static_cast<uint8_t>(reference[i]));
                total += difference;
                worst = std::max(worst, difference);
            }
            // Encoding loses a little everywhere; a wrong or unwritten pixel loses a lot.
            EXPECT_LT(total / static_cast<double>(saved.size()), 4.0);
            EXPECT_LT(worst, 96);
        }
    }
    MFTUnregisterLocal(factory);
}

} // namespace
