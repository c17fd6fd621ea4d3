#include "ui/VideoPainter.h"

#include "platform/media/MediaGuids.h"
#include "playback/VideoDecoder.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "ui/D2DManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace playbacktest;

namespace {

using Edges = std::array<int32_t, 4>;

Edges EdgesOf(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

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
    EXPECT_EQ(EdgesOf(VideoPainter::FitRect(0, 1080, target)), (Edges {0, 0, 0, 0}));
    EXPECT_EQ(EdgesOf(VideoPainter::FitRect(1920, 0, target)), (Edges {0, 0, 0, 0}));
}

TEST_F(VideoPainterGeometryTest, PendingTurnAnimatesFiveDegreesPerStep)
{
    int32_t angle = 0;
    int32_t pending = 90;
    for (int step = 1; step <= 18; ++step) {
        VideoPainter::StepTurn(&angle, &pending);
        ASSERT_EQ(angle, 5 * step);
    }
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

TEST_F(VideoPainterGeometryTest, ResetDrawsAtTheRotationAtOnceAndKeepsThePendingTurn)
{
    VideoPainter painter(nullptr, 0.0f, 0.0f, 301.0f, 301.0f);
    painter.AddPendingTurn(90);
    ASSERT_EQ(painter.Reset(nullptr, nullptr, 3), S_OK);
    EXPECT_EQ(painter.GetAngle(), 270);
    EXPECT_EQ(painter.GetPendingTurn(), 90);
    EXPECT_FALSE(painter.IsRepaintTimerActive()) << "no decoder, no repaint timer";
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
    for (const Case& c : cases) {
        QuadVertex vertices[6];
        VideoPainter::BuildQuad(rect, c.angle, 301.0f, 301.0f, vertices);
        // Vertex 1 is the top-left corner (u, v) = (0, 0).
        EXPECT_EQ(vertices[1].u, 0.0f);
        EXPECT_EQ(vertices[1].v, 0.0f);
        EXPECT_NEAR(vertices[1].x, c.topLeftX, 0.01f) << c.angle;
        EXPECT_NEAR(vertices[1].y, c.topLeftY, 0.01f) << c.angle;
        EXPECT_EQ(vertices[1].z, 1.0f);
        EXPECT_EQ(vertices[1].rhw, 1.0f);
    }
    // The two triangles share the diagonal from bottom-left to top-right.
    QuadVertex vertices[6];
    VideoPainter::BuildQuad(rect, 0, 301.0f, 301.0f, vertices);
    EXPECT_EQ(vertices[0].x, vertices[3].x);
    EXPECT_EQ(vertices[0].y, vertices[3].y);
    EXPECT_EQ(vertices[2].x, vertices[4].x);
    EXPECT_EQ(vertices[5].x, 291.0f);
    EXPECT_EQ(vertices[5].y, 229.0f);
}

// Frames of a real 25 fps movie are stamped 0, 40, 80 ms, ...
TEST_F(VideoPainterGeometryTest, TakesEveryDueFrameAndKeepsTheNewest)
{
    VideoDecoder decoder(VideoOnlyMovie(), nullptr);
    ASSERT_EQ(decoder.Start(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return decoder.GetQueuedVideoFrames() == 2; }));
    std::unique_ptr<DecodedSample> current;

    // A clock one unit before the first frame takes nothing; equal takes it.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, -1, &current), 0);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 0, &current), 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->timestamp, 0);

    // At 50 ms the 40 ms frame is shown and the 80 ms frame stays queued.
    ASSERT_TRUE(PumpUntil([&] { return decoder.GetQueuedVideoFrames() == 2; }));
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 500'000, &current), 1);
    EXPECT_EQ(current->timestamp, 400'000);
    ASSERT_TRUE(PumpUntil([&] { return decoder.GetQueuedVideoFrames() == 2; }));
    EXPECT_EQ(decoder.PeekVideoFrame()->timestamp, 800'000);

    // Late by three frames: all due frames go, only the newest is kept.
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 1'300'000, &current), 2);
    EXPECT_EQ(current->timestamp, 1'200'000);
    ASSERT_TRUE(PumpUntil([&] { return decoder.GetQueuedVideoFrames() == 2; }));
    EXPECT_EQ(VideoPainter::TakeDueFrames(decoder, 1'599'999, &current), 0);
    EXPECT_EQ(current->timestamp, 1'200'000);
    decoder.Shutdown();
}

} // namespace
