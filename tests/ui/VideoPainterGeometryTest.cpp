/*
 * Checks the video preview's geometry and timing helpers: how a frame type is letterboxed inside
 * DPI-scaled margins of a 301-pixel square, how pending turns animate in 5° steps and settle after
 * a reset, where the rotated quad's corners land, which decoded frames are due at a clock time,
 * and that the shader's YUV-to-RGB undoes the save path's RGB-to-YUV. Media types are built
 * through Media Foundation attribute calls. The fixture restores 96 DPI after each test so that a
 * changed DPI does not carry into the next one.
 */
#include "ui/VideoPainter.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/Rgb32ToI420.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "ui/D2DManager.h"
#include "ui/GLVideoSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>

using namespace playbacktest;

namespace {

using Edges = std::array<int32_t, 4>;

// Turns a RECT into an array so that EXPECT_EQ can compare and print all four edges at once.
Edges EdgesOf(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Builds an RGB32 video type of the given frame size. The pixel aspect ratio is set only when it
// is not 1:1, so the square-pixel cases leave the attribute absent.
std::shared_ptr<MediaType> VideoType(uint32_t width, uint32_t height, uint32_t aspectNumerator = 1,
                                     uint32_t aspectDenominator = 1)
{
    std::shared_ptr<MediaType> type;
    EXPECT_EQ(MFCreateMediaType(&type), S_OK);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    MFSetAttributeSize(*type, MF_MT_FRAME_SIZE, width, height);
    if (aspectNumerator != aspectDenominator) {
        MFSetAttributeRatio(*type, MF_MT_PIXEL_ASPECT_RATIO, aspectNumerator, aspectDenominator);
    }
    return type;
}

class VideoPainterGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureMainWindow();
        SetDesktopDpi(96.0f, 96.0f);
    }
    void TearDown() override { SetDesktopDpi(96.0f, 96.0f); }
};

TEST_F(VideoPainterGeometryTest, LetterboxesThePictureInsideTheMargins)
{
    struct Case {
        const char* what;
        uint32_t width, height, parNumerator, parDenominator;
        float dpi;
        RECT expected;
    };
    // The 10-pixel margins leave 281 pixels from 10 to 291. For 1920x1080 the width fills those
    // 281 pixels, the height becomes 281 × 1080 / 1920 = 158.06, or 158, and the picture is
    // centred at top 71 and bottom 229. The other rows follow the same arithmetic; at 120 DPI the
    // margin grows to 10 × 120 / 96 = 12.5, which gives 13.
    const Case cases[] = {
        {"1920x1080, square pixels", 1920, 1080, 1, 1, 96.0f, {10, 71, 291, 229}},
        {"720x576 at 16:11 is widened to 1047x576", 720, 576, 16, 11, 96.0f, {10, 73, 291, 227}},
        {"720x576, square pixels", 720, 576, 1, 1, 96.0f, {10, 38, 291, 262}},
        {"720x576 at 8:9 grows to 720x648", 720, 576, 8, 9, 96.0f, {10, 24, 291, 276}},
        {"portrait 1080x1920", 1080, 1920, 1, 1, 96.0f, {71, 10, 229, 291}},
        {"120 DPI margins are 13", 1920, 1080, 1, 1, 120.0f, {13, 73, 288, 227}},
    };
    for (const Case& c : cases) {
        SetDesktopDpi(c.dpi, c.dpi);
        // A fresh painter for each case picks up the DPI set just above, since the margins depend
        // on it.
        VideoPainter painter(nullptr, 0.0f, 0.0f, 301.0f, 301.0f);
        RECT rect {};
        ASSERT_EQ(painter.ComputeDestRect(*VideoType(c.width, c.height, c.parNumerator, c.parDenominator), &rect),
                  S_OK)
            << c.what;
        EXPECT_EQ(EdgesOf(rect), EdgesOf(c.expected)) << c.what;
    }
}

TEST_F(VideoPainterGeometryTest, FitOfAnEmptyPictureIsEmpty)
{
    const RECT target {10, 10, 291, 291};
    // A zero width or a zero height gives an all-zero rectangle, whatever the target is.
    EXPECT_EQ(EdgesOf(VideoPainter::FitRect(0, 1080, target)), (Edges {0, 0, 0, 0}));
    EXPECT_EQ(EdgesOf(VideoPainter::FitRect(1920, 0, target)), (Edges {0, 0, 0, 0}));
}

TEST_F(VideoPainterGeometryTest, PendingTurnAnimatesFiveDegreesPerStep)
{
    int32_t angle = 0;
    int32_t pending = 90;
    // Each StepTurn moves the angle 5° toward the pending turn and takes those 5° off the pending
    // turn, so a 90° turn takes 18 steps.
    for (int step = 1; step <= 18; ++step) {
        VideoPainter::StepTurn(&angle, &pending);
        ASSERT_EQ(angle, 5 * step);
    }
    // Once the pending turn is used up, further steps leave the angle alone.
    for (int step = 0; step < 5; ++step) {
        VideoPainter::StepTurn(&angle, &pending);
    }
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(pending, 0);

    // Two anti-clockwise turns from 90 end at -90 (no reduction modulo 360) after 36 steps.
    pending = -180;
    for (int step = 1; step <= 36; ++step) {
        VideoPainter::StepTurn(&angle, &pending);
        ASSERT_EQ(angle, 90 - 5 * step);
    }
    VideoPainter::StepTurn(&angle, &pending);
    EXPECT_EQ(angle, -90);
}

// A turn made while the movie loads is already counted in the rotation: the
// picture settles on the rotation, not a quarter beyond it.
TEST_F(VideoPainterGeometryTest, ResetSettlesOnTheRotationWithThePendingTurnStillToRun)
{
    VideoPainter painter(nullptr, 0.0f, 0.0f, 301.0f, 301.0f);
    // The rotation of 3 quarter turns means 270°. With 90° still pending, Reset starts the angle
    // at 270 − 90 = 180 so that the animation ends on 270.
    painter.AddPendingTurn(90);
    ASSERT_EQ(painter.Reset(nullptr, nullptr, 3), S_OK);
    EXPECT_EQ(painter.GetAngle(), 180);
    EXPECT_EQ(painter.GetPendingTurn(), 90);
    EXPECT_EQ(painter.GetAngle() + painter.GetPendingTurn(), 270);
    EXPECT_FALSE(painter.IsRepaintTimerActive()) << "no decoder, no repaint timer";
    // Clearing the pending turn also sets the angle back to 0, not just the pending amount.
    painter.ClearPendingTurn();
    EXPECT_EQ(painter.GetAngle(), 0);
    EXPECT_EQ(painter.GetPendingTurn(), 0);
}

TEST_F(VideoPainterGeometryTest, QuadTurnsClockwiseAboutTheWindowCentre)
{
    const RECT rect {10, 71, 291, 229};
    struct Case {
        int32_t angle;
        float topLeftX, topLeftY; // where the picture's top-left corner lands
    };
    const Case cases[] = {
        {0, 10.0f, 71.0f}, {90, 230.0f, 10.0f}, {180, 291.0f, 230.0f}, {270, 71.0f, 291.0f}, {-90, 71.0f, 291.0f},
    };
    // The rectangle turns about the window centre (150.5, 150.5). At 90° the top-left corner (10,
    // 71), which lies (−140.5, −79.5) from the centre, goes to (79.5, −140.5) from it, that is
    // (230, 10). A turn of −90° lands where 270° does.
    for (const Case& c : cases) {
        QuadVertex vertices[6];
        GLVideoSurface::BuildQuad(rect, c.angle, 301.0f, 301.0f, vertices);
        // Vertex 1 is the top-left corner (u, v) = (0, 0).
        EXPECT_EQ(vertices[1].u, 0.0f);
        EXPECT_EQ(vertices[1].v, 0.0f);
        EXPECT_NEAR(vertices[1].x, c.topLeftX, 0.01f) << c.angle;
        EXPECT_NEAR(vertices[1].y, c.topLeftY, 0.01f) << c.angle;
        // z and rhw are both 1 for every angle, so the corners pass through as window coordinates.
        EXPECT_EQ(vertices[1].z, 1.0f);
        EXPECT_EQ(vertices[1].rhw, 1.0f);
    }
    // The two triangles share the diagonal from bottom-left to top-right.
    QuadVertex vertices[6];
    GLVideoSurface::BuildQuad(rect, 0, 301.0f, 301.0f, vertices);
    EXPECT_EQ(vertices[0].x, vertices[3].x);
    EXPECT_EQ(vertices[0].y, vertices[3].y);
    EXPECT_EQ(vertices[2].x, vertices[4].x);
    // At angle 0, vertex 5 is the untouched bottom-right corner of the rectangle.
    EXPECT_EQ(vertices[5].x, 291.0f);
    EXPECT_EQ(vertices[5].y, 229.0f);
}

// Frames queued in presentation order, as a decoder's queue holds them.
class FrameQueue final : public VideoFrameSource {
public:
    // Frames of a 25 fps movie: stamped 0, 40, 80 ms, ...
    explicit FrameQueue(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<DecodedSample>();
            // Timestamps are in 100 ns units, so 400'000 is 40 ms.
            frame->timestamp = int64_t {i} * 400'000;
            frames.push_back(std::move(frame));
        }
    }
    // Peeking leaves the frame in the queue; an empty queue gives null.
    const DecodedSample* PeekVideoFrame() override { return frames.empty() ? nullptr : frames.front().get(); }
    std::unique_ptr<DecodedSample> PopVideoFrame() override
    {
        if (frames.empty()) {
            return nullptr;
        }
        auto frame = std::move(frames.front());
        frames.pop_front();
        return frame;
    }
    // Lets the test check how many frames a series of takes has left behind.
    size_t GetQueuedVideoFrames() const { return frames.size(); }

private:
    std::deque<std::unique_ptr<DecodedSample>> frames;
};

TEST_F(VideoPainterGeometryTest, TakesEveryDueFrameAndKeepsTheNewest)
{
    FrameQueue decoder(50);
    std::unique_ptr<DecodedSample> current;

    // A clock one unit before the first frame takes nothing; equal takes it.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, -1, &current), 0);
    EXPECT_EQ(current, nullptr);
    // A frame is due when its timestamp is at or before the clock. The return value is how many
    // frames were popped, and the last one popped replaces current.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 0, &current), 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->timestamp, 0);

    // At 50 ms the 40 ms frame is shown and the 80 ms frame stays queued.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 500'000, &current), 1);
    EXPECT_EQ(current->timestamp, 400'000);
    EXPECT_EQ(decoder.PeekVideoFrame()->timestamp, 800'000);

    // Late by three frames: all due frames go, only the newest is kept.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 1'300'000, &current), 2);
    EXPECT_EQ(current->timestamp, 1'200'000);
    // One unit before the 1.6 s frame, nothing is due and current keeps the frame it had.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 1'599'999, &current), 0);
    EXPECT_EQ(current->timestamp, 1'200'000);
    // 50 frames minus the 1 + 1 + 2 taken leaves 46.
    EXPECT_EQ(decoder.GetQueuedVideoFrames(), 46u);
}

// The shader's YUV → RGB for each matrix and range undoes the save path's
// RGB → YUV (the same colour rule both ways), so the preview shows what is saved.
TEST_F(VideoPainterGeometryTest, ShaderColourUndoesTheSavePathsConversionForEveryMatrixAndRange)
{
    const MFVideoTransferMatrix matrices[] = {MFVideoTransferMatrix_BT601, MFVideoTransferMatrix_BT709,
                                              MFVideoTransferMatrix_SMPTE240M, MFVideoTransferMatrix_BT2020_10};
    const MFNominalRange ranges[] = {MFNominalRange_16_235, MFNominalRange_0_255};
    const uint8_t colours[][3] = {{200, 80, 60}, {20, 220, 90}, {30, 40, 250}, {255, 255, 255}, {0, 0, 0}};
    for (MFVideoTransferMatrix matrix : matrices) {
        for (MFNominalRange range : ranges) {
            const Rgb32ToI420Coefficients forward = MakeRgb32ToI420Coefficients(YuvColour {matrix, range});
            float back[9];
            float offset[3];
            GLVideoSurface::YuvToRgb(YuvColour {matrix, range}, back, offset);
            for (const auto& rgb : colours) {
                // One 2 × 2 block of the colour, in BGRA.
                uint8_t pixels[16];
                // A uniform 2 × 2 block gives a single chroma sample, the same as each of its four
                // pixels, so the round trip can be compared per colour without averaging error.
                for (int i = 0; i < 4; ++i) {
                    pixels[4 * i] = rgb[2];
                    pixels[4 * i + 1] = rgb[1];
                    pixels[4 * i + 2] = rgb[0];
                    pixels[4 * i + 3] = 255;
                }
                uint8_t y[4], u = 0, v = 0;
                // The strides are 8 bytes for the BGRA rows, 2 for luma and 1 for each chroma
                // plane, matching a 2 × 2 frame.
                ConvertRgb32ToI420Reference(forward, pixels, 8, 2, 2, y, 2, &u, 1, &v, 1);
                // The offsets are taken away after scaling each 8-bit sample to 0–1, which is how
                // the shader's sampled texture values arrive.
                const float yuv[3] = {y[0] / 255.0f - offset[0], u / 255.0f - offset[1], v / 255.0f - offset[2]};
                for (int c = 0; c < 3; ++c) {
                    // back is a row-major 3 × 3 matrix, and row c gives output channel c.
                    const float value = back[3 * c] * yuv[0] + back[3 * c + 1] * yuv[1] + back[3 * c + 2] * yuv[2];
                    // The clamp mirrors the limits of a colour output, and 3 levels of tolerance
                    // absorbs 8-bit rounding in the forward conversion.
                    EXPECT_NEAR(std::clamp(value, 0.0f, 1.0f) * 255.0f, rgb[c], 3.0f)
                        << "matrix " << matrix << " range " << range << " channel " << c;
                }
            }
        }
    }
}

TEST_F(VideoPainterGeometryTest, UntaggedFramesFollowTheColourRule)
{
    struct Case {
        uint32_t height;
        std::optional<uint32_t> matrix;
        std::optional<uint32_t> range;
        YuvColour expected;
    };
    const Case cases[] = {
        {480, {}, {}, {MFVideoTransferMatrix_BT601, MFNominalRange_16_235}},
        {720, {}, {}, {MFVideoTransferMatrix_BT709, MFNominalRange_16_235}},
        {480, MFVideoTransferMatrix_BT2020_10, MFNominalRange_0_255,
         {MFVideoTransferMatrix_BT2020_10, MFNominalRange_0_255}},
        {1080, MFVideoTransferMatrix_SMPTE240M, {}, {MFVideoTransferMatrix_SMPTE240M, MFNominalRange_16_235}},
    };
    // With no tags, 480 rows gets BT.601 and 720 rows gets BT.709. A tag that is present is kept,
    // and a missing range falls back to 16–235 even when the matrix is tagged.
    for (const Case& c : cases) {
        MediaType type;
        if (c.matrix) {
            type.SetUINT32(MF_MT_YUV_MATRIX, *c.matrix);
        }
        if (c.range) {
            type.SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, *c.range);
        }
        const YuvColour colour = GLVideoSurface::ColourOf(type, c.height);
        EXPECT_EQ(colour.matrix, c.expected.matrix) << c.height;
        EXPECT_EQ(colour.range, c.expected.range) << c.height;
    }
}

} // namespace
