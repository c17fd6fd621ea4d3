// Real renders: a frame with four coloured quadrants is decoded, drawn by the
// painter at each rotation and read back, through GL (NV12 and RGB32 frames,
// under X) and through QPainter (RGB32 frames; also where no GL exists).

#include "ui/VideoPainter.h"

#include "platform/media/MediaGuids.h"
#include "playback/PlaybackClocks.h"
#include "playback/VideoDecoder.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/D2DManager.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace playbacktest;

namespace {

constexpr float kWindowSize = 301.0f;
constexpr int kTolerance = 24;

struct Expected {
    const char* name;
    QColor colour;
    // Where the quadrant's centre is in the upright picture, as fractions of its width and height.
    float fx, fy;
};

const Expected kQuadrants[] = {
    {"red", QColor(255, 0, 0), 0.25f, 0.25f},
    {"green", QColor(0, 255, 0), 0.75f, 0.25f},
    {"blue", QColor(0, 0, 255), 0.25f, 0.75f},
    {"white", QColor(255, 255, 255), 0.75f, 0.75f},
};

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

std::string Describe(const QColor& c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

enum class Path { GLNV12, GLRGB32, Software };

std::string PathName(Path path)
{
    switch (path) {
    case Path::GLNV12: return "NV12";
    case Path::GLRGB32: return "RGB32";
    default: return "Software";
    }
}

constexpr uint32_t kNv12 = MakeFourCC('N', 'V', '1', '2');

// A painter of the given kind, shown, with its GL context (if any) ready.
std::unique_ptr<VideoPainter> MakePainter(VideoPainter::Drawing drawing, std::shared_ptr<DisplayAdapter>* adapter)
{
    auto painter = std::make_unique<VideoPainter>(nullptr, 0.0f, 0.0f, kWindowSize, kWindowSize, drawing);
    EXPECT_EQ(painter->Create(), S_OK);
    EXPECT_EQ(painter->GetDisplayAdapter(adapter), S_OK);
    if (painter->UsesGL()) {
        EXPECT_TRUE(PumpUntil([&] { return (*adapter)->CanConvertFormat(kNv12); })) << "the GL context never came";
    }
    return painter;
}

class VideoPainterRenderTest : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        EnsureMainWindow();
        SetDesktopDpi(96.0f, 96.0f);
        const bool gl = GetParam() != Path::Software;
        if (gl && !VideoPainter::CanUseGL(nullptr)) {
            GTEST_SKIP() << "no OpenGL on this platform";
        }
        painter = MakePainter(gl ? VideoPainter::Drawing::Automatic : VideoPainter::Drawing::SoftwareOnly, &adapter);
        ASSERT_EQ(painter->UsesGL(), gl);
        EXPECT_EQ(adapter->CanConvertFormat(kNv12), gl);
        EXPECT_FALSE(adapter->CanConvertFormat(MakeFourCC('Y', 'U', 'Y', '2')));
    }
    void TearDown() override
    {
        if (painter != nullptr) {
            painter->Reset(nullptr, nullptr, 0);
        }
        painter.reset();
    }

    // The painter shows the first frame of a fresh decoder at `rotation`.
    QImage Render(int32_t rotation, GUID* subtype)
    {
        return RenderMovie(QuadrantMovie(), rotation, subtype);
    }
    QImage RenderMovie(const std::string& movie, int32_t rotation, GUID* subtype)
    {
        VideoDecoder decoder(movie, Adapter());
        EXPECT_EQ(decoder.Start(), S_OK);
        EXPECT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
        decoder.PeekVideoFrame()->mediaType->GetGUID(MF_MT_SUBTYPE, subtype);
        SystemClock clock(&decoder); // paused at 0: the first frame is due
        painter->Reset(&decoder, &clock, rotation);
        QImage image = painter->GrabPicture();
        EXPECT_NE(painter->GetCurrentFrame(), nullptr);
        painter->Reset(nullptr, nullptr, 0);
        decoder.Shutdown();
        return image;
    }

    // The presenter the decoder asks: the painter's where it takes NV12.
    std::shared_ptr<DisplayAdapter> Adapter() const { return GetParam() == Path::GLNV12 ? adapter : nullptr; }

    std::unique_ptr<VideoPainter> painter;
    std::shared_ptr<DisplayAdapter> adapter;
};

TEST_P(VideoPainterRenderTest, QuadrantsLandWhereEachRotationPutsThem)
{
    const bool nv12 = GetParam() == Path::GLNV12;
    // 320×240 letterboxed in the 301-pixel window with 10-pixel margins.
    const float left = 10.0f, top = 45.0f, right = 291.0f, bottom = 255.0f;
    const float centre = kWindowSize * 0.5f;
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        GUID subtype {};
        const QImage image = Render(rotation, &subtype);
        EXPECT_EQ(subtype, nv12 ? MFVideoFormat_NV12 : MFVideoFormat_RGB32);
        ASSERT_EQ(image.width(), static_cast<int>(kWindowSize));
        for (const Expected& quadrant : kQuadrants) {
            float x = left + (right - left) * quadrant.fx;
            float y = top + (bottom - top) * quadrant.fy;
            // A quarter turn clockwise on screen (y grows downwards).
            for (int turn = 0; turn < rotation; ++turn) {
                const float dx = x - centre;
                const float dy = y - centre;
                x = centre - dy;
                y = centre + dx;
            }
            const QColor seen = image.pixelColor(static_cast<int>(x), static_cast<int>(y));
            EXPECT_TRUE(Near(seen, quadrant.colour))
                << quadrant.name << " at rotation " << rotation << ": " << Describe(seen) << " at (" << x << ", "
                << y << ")";
        }
        // The letterbox bands stay black: above the picture upright, beside it when turned.
        const QColor band = rotation % 2 == 0 ? image.pixelColor(150, 25) : image.pixelColor(25, 150);
        EXPECT_TRUE(Near(band, Qt::black)) << "rotation " << rotation << ": " << Describe(band);
    }
}

TEST_P(VideoPainterRenderTest, PictureSurvivesAMoveToAnotherWindow)
{
    VideoDecoder decoder(QuadrantMovie(), Adapter());
    ASSERT_EQ(decoder.Start(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
    SystemClock clock(&decoder);
    painter->Reset(&decoder, &clock, 0);
    EXPECT_TRUE(Near(painter->GrabPicture().pixelColor(80, 97), QColor(255, 0, 0)));

    // Moved into another window, the painter takes its GL window along and
    // shows the frame on show there.
    QWidget host;
    host.resize(400, 400);
    painter->setParent(&host);
    painter->move(0, 0);
    painter->show();
    host.show();
    ASSERT_TRUE(PumpUntil([&] { return !painter->UsesGL() || adapter->CanConvertFormat(kNv12); }));
    const QImage image = painter->GrabPicture();
    EXPECT_TRUE(Near(image.pixelColor(80, 97), QColor(255, 0, 0))) << Describe(image.pixelColor(80, 97));
    EXPECT_TRUE(Near(image.pixelColor(220, 200), QColor(255, 255, 255))) << Describe(image.pixelColor(220, 200));
    painter->Reset(nullptr, nullptr, 0);
    painter->setParent(nullptr);
    decoder.Shutdown();
}

TEST_P(VideoPainterRenderTest, APictureSizeChangeRefitsThePicture)
{
    // 320×240 for 0.4 s, then 160×128 in the same stream.
    const std::string joined = SizeChangeMovie();
    ASSERT_FALSE(joined.empty());

    VideoDecoder decoder(joined, Adapter());
    ASSERT_EQ(decoder.Start(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
    SystemClock clock(&decoder);
    painter->Reset(&decoder, &clock, 0);
    painter->GrabPicture();
    RECT rect = painter->GetDestRect();
    EXPECT_EQ(rect.top, 45);
    EXPECT_EQ(rect.bottom, 255);

    clock.Start();
    ASSERT_TRUE(PumpUntil([&] {
        const DecodedSample* frame = painter->GetCurrentFrame();
        return frame != nullptr && frame->timestamp >= 4'000'000;
    }));
    const QImage image = painter->GrabPicture();
    rect = painter->GetDestRect();
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 38);
    EXPECT_EQ(rect.right, 291);
    EXPECT_EQ(rect.bottom, 262);
    // The taller picture now covers rows that were letterbox before.
    EXPECT_FALSE(Near(image.pixelColor(150, 40), Qt::black)) << Describe(image.pixelColor(150, 40));
    painter->Reset(nullptr, nullptr, 0);
    decoder.Shutdown();
}

// The frame's own colour tags decide the conversion (the same rule as the
// save path's), so each movie shows the colour it was made from.
TEST_P(VideoPainterRenderTest, TaggedMatricesAndRangesShowTheSourceColour)
{
    struct Case {
        const char* matrix;
        const char* colourspace;
        const char* range;
    };
    const Case cases[] = {
        {"bt2020", "bt2020nc", "tv"}, {"bt2020", "bt2020nc", "pc"}, {"smpte240m", "smpte240m", "tv"},
        {"bt709", "bt709", "pc"},     {"bt601", "smpte170m", "tv"},
    };
    const QColor source(200, 80, 60);
    for (const Case& c : cases) {
        GUID subtype {};
        const QImage image = RenderMovie(TaggedColourMovie(c.matrix, c.colourspace, c.range), 0, &subtype);
        const QColor seen = image.pixelColor(150, 150);
        EXPECT_TRUE(std::abs(seen.red() - source.red()) <= 6 && std::abs(seen.green() - source.green()) <= 6 &&
                    std::abs(seen.blue() - source.blue()) <= 6)
            << c.colourspace << " " << c.range << ": " << Describe(seen);
    }
}

// Pictures much larger than the view come smaller from the decoder; where the
// picture lands, its letterbox and its turn are still the movie's own.
TEST_P(VideoPainterRenderTest, LargePicturesMadeSmallerLandWhereTheMovieSays)
{
    struct Size {
        int width, height;
    };
    const float centre = kWindowSize * 0.5f;
    for (const Size size : {Size {1280, 720}, Size {720, 1280}, Size {1442, 1082}}) {
        const std::string movie = QuadrantMovie(size.width, size.height);
        ASSERT_FALSE(movie.empty());
        VideoDecoder decoder(movie, Adapter());
        uint32_t viewWidth = 0;
        uint32_t viewHeight = 0;
        painter->GetViewSize(&viewWidth, &viewHeight);
        decoder.SetViewSize(viewWidth, viewHeight);
        ASSERT_EQ(decoder.Start(), S_OK);
        SystemClock clock(&decoder);
        for (int32_t rotation : {0, 1}) {
            // Each Reset shows the next frame.
            ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
            painter->Reset(&decoder, &clock, rotation);
            const QImage image = painter->GrabPicture();
            const DecodedSample* frame = painter->GetCurrentFrame();
            ASSERT_NE(frame, nullptr);
            uint32_t width = 0, height = 0, shownWidth = 0, shownHeight = 0;
            ASSERT_EQ(MFGetAttributeSize(*frame->mediaType, MF_MT_FRAME_SIZE, &width, &height), S_OK);
            ASSERT_EQ(MFGetAttributeSize(*frame->LayoutType(), MF_MT_FRAME_SIZE, &shownWidth, &shownHeight), S_OK);
            EXPECT_EQ(width, static_cast<uint32_t>(size.width));
            EXPECT_LT(shownWidth * 2, width) << size.width << "x" << size.height;
            EXPECT_GE(std::min(shownWidth, shownHeight), std::min(viewWidth, viewHeight));
            RECT expected {};
            ASSERT_EQ(painter->ComputeDestRect(*frame->mediaType, &expected), S_OK);
            const RECT rect = painter->GetDestRect();
            EXPECT_TRUE(rect.left == expected.left && rect.top == expected.top && rect.right == expected.right &&
                        rect.bottom == expected.bottom);
            for (const Expected& quadrant : kQuadrants) {
                float x = rect.left + (rect.right - rect.left) * quadrant.fx;
                float y = rect.top + (rect.bottom - rect.top) * quadrant.fy;
                if (rotation == 1) {
                    const float dx = x - centre;
                    x = centre - (y - centre);
                    y = centre + dx;
                }
                const QColor seen = image.pixelColor(static_cast<int>(x), static_cast<int>(y));
                EXPECT_TRUE(Near(seen, quadrant.colour)) << size.width << "x" << size.height << " " << quadrant.name
                                                         << " at rotation " << rotation << ": " << Describe(seen);
            }
        }
        painter->Reset(nullptr, nullptr, 0);
        decoder.Shutdown();
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VideoPainterRenderTest, ::testing::Values(Path::GLNV12, Path::GLRGB32, Path::Software),
                         [](const ::testing::TestParamInfo<Path>& info) { return PathName(info.param); });

TEST(VideoPainterRenderIdleTest, WithoutAMovieTheWindowIsBlack)
{
    EnsureMainWindow();
    for (VideoPainter::Drawing drawing : {VideoPainter::Drawing::Automatic, VideoPainter::Drawing::SoftwareOnly}) {
        VideoPainter painter(nullptr, 0.0f, 0.0f, kWindowSize, kWindowSize, drawing);
        ASSERT_EQ(painter.Create(), S_OK);
        QImage image;
        // The GL window draws once it is shown on screen.
        ASSERT_TRUE(PumpUntil([&] { return !(image = painter.GrabPicture()).isNull(); }));
        for (const QPoint point : {QPoint(5, 5), QPoint(150, 150), QPoint(295, 295)}) {
            EXPECT_TRUE(Near(image.pixelColor(point), Qt::black)) << Describe(image.pixelColor(point));
        }
    }
}

// The GL picture is a window of its own on screen: what the display shows
// there is read back from the X server, not drawn again for a grab.
TEST(VideoPainterScreenTest, TheDisplayShowsTheGLWindowsPicture)
{
    EnsureMainWindow();
    SetDesktopDpi(96.0f, 96.0f);
    if (QGuiApplication::platformName() != "xcb" || !VideoPainter::CanUseGL(nullptr)) {
        GTEST_SKIP() << "reads the screen of an X display with OpenGL";
    }
    std::shared_ptr<DisplayAdapter> adapter;
    auto painter = MakePainter(VideoPainter::Drawing::Automatic, &adapter);
    ASSERT_TRUE(painter->UsesGL());
    VideoDecoder decoder(QuadrantMovie(), adapter);
    ASSERT_EQ(decoder.Start(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
    SystemClock clock(&decoder);
    painter->Reset(&decoder, &clock, 1);
    // A quarter turn clockwise: red top right, blue top left, green bottom right; black bands left and right.
    const struct {
        QPoint where;
        QColor colour;
    } expected[] = {{QPoint(200, 80), QColor(255, 0, 0)},  {QPoint(100, 80), QColor(0, 0, 255)},
                    {QPoint(200, 220), QColor(0, 255, 0)}, {QPoint(100, 220), QColor(255, 255, 255)},
                    {QPoint(25, 150), QColor(0, 0, 0)},     {QPoint(276, 150), QColor(0, 0, 0)}};
    QImage screen;
    const bool shown = PumpUntil([&] {
        screen = painter->screen()->grabWindow(painter->winId()).toImage();
        return std::all_of(std::begin(expected), std::end(expected),
                           [&](const auto& e) { return Near(screen.pixelColor(e.where), e.colour); });
    });
    for (const auto& e : expected) {
        EXPECT_TRUE(Near(screen.pixelColor(e.where), e.colour))
            << "(" << e.where.x() << ", " << e.where.y() << "): " << Describe(screen.pixelColor(e.where));
    }
    EXPECT_TRUE(shown);
    painter->Reset(nullptr, nullptr, 0);
    decoder.Shutdown();
}

// Made, shown, fed and destroyed again and again, with and without GL: the GL
// objects go with their context and nothing calls back into a destroyed painter.
TEST(VideoPainterLifetimeTest, CreatingAndDestroyingRepeatedlyLeavesNothingBehind)
{
    EnsureMainWindow();
    SetDesktopDpi(96.0f, 96.0f);
    for (int round = 0; round < 4; ++round) {
        for (VideoPainter::Drawing drawing : {VideoPainter::Drawing::Automatic, VideoPainter::Drawing::SoftwareOnly}) {
            std::shared_ptr<DisplayAdapter> adapter;
            auto painter = MakePainter(drawing, &adapter);
            VideoDecoder decoder(QuadrantMovie(), painter->UsesGL() ? adapter : nullptr);
            ASSERT_EQ(decoder.Start(), S_OK);
            ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; }));
            SystemClock clock(&decoder);
            painter->Reset(&decoder, &clock, 0);
            const QColor seen = painter->GrabPicture().pixelColor(80, 97);
            EXPECT_TRUE(Near(seen, QColor(255, 0, 0))) << "round " << round << ": " << Describe(seen);
            // Destroyed while still showing the movie, as at exit.
            painter.reset();
            PumpFor(std::chrono::milliseconds(20));
            decoder.Shutdown();
            EXPECT_FALSE(adapter->CanConvertFormat(kNv12)) << "a destroyed painter takes no NV12";
        }
    }
}

// GL that fails after the start-up probe leaves a picture, not a black or
// crashed preview: the painter drops GL and draws with QPainter, the frame on
// show (decoded as NV12 for GL) included, and the decoder sends RGB32 from
// then on. A shader that does not build cannot be provoked with a working
// driver, so it is injected; a texture the driver refuses is real: a picture
// wider than its largest texture.
TEST(VideoPainterGLFailureTest, AFailureAfterTheProbeFallsBackToQPainterWithAPicture)
{
    EnsureMainWindow();
    SetDesktopDpi(96.0f, 96.0f);
    if (!VideoPainter::CanUseGL(nullptr)) {
        GTEST_SKIP() << "no OpenGL on this platform";
    }
    int maxTextureSize = 0;
    {
        QOpenGLContext context;
        QOffscreenSurface surface;
        ASSERT_TRUE(context.create());
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
        context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        context.doneCurrent();
    }
    ASSERT_GT(maxTextureSize, 0);

    struct Case {
        const char* name;
        VideoPainter::GLFault fault;
        std::string movie;
        QColor colour;
        QPoint where;
    };
    const Case cases[] = {
        {"shader", VideoPainter::GLFault::ShaderBuild, QuadrantMovie(), QColor(255, 0, 0), QPoint(80, 97)},
        {"texture", VideoPainter::GLFault::None, WideRedMovie((maxTextureSize + 16) / 2 * 2), QColor(255, 0, 0),
         QPoint(150, 150)},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.movie.empty()) << c.name;
        VideoPainter painter(nullptr, 0.0f, 0.0f, kWindowSize, kWindowSize);
        painter.InjectGLFault(c.fault);
        ASSERT_EQ(painter.Create(), S_OK);
        ASSERT_TRUE(painter.UsesGL()) << c.name << ": the probe found GL";
        std::shared_ptr<DisplayAdapter> adapter;
        ASSERT_EQ(painter.GetDisplayAdapter(&adapter), S_OK);
        if (c.fault == VideoPainter::GLFault::None) {
            ASSERT_TRUE(PumpUntil([&] { return adapter->CanConvertFormat(kNv12); })) << c.name;
        }

        VideoDecoder decoder(c.movie, adapter);
        ASSERT_EQ(decoder.Start(), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return decoder.PeekVideoFrame() != nullptr; })) << c.name;
        SystemClock clock(&decoder);
        painter.Reset(&decoder, &clock, 0);
        ASSERT_TRUE(PumpUntil([&] { return !painter.UsesGL(); })) << c.name << ": GL kept after its failure";
        EXPECT_FALSE(adapter->CanConvertFormat(kNv12)) << c.name;
        const QColor seen = painter.GrabPicture().pixelColor(c.where);
        EXPECT_TRUE(Near(seen, c.colour)) << c.name << ": " << Describe(seen);

        // Frames decoded after the failure (the fourth on: two were queued
        // and one on show) come as RGB32.
        painter.Reset(nullptr, nullptr, 0);
        std::unique_ptr<DecodedSample> later;
        ASSERT_TRUE(PumpUntil([&] {
            for (auto next = decoder.PopVideoFrame(); next != nullptr; next = decoder.PopVideoFrame()) {
                later = std::move(next);
            }
            return later != nullptr && later->timestamp >= 3'000'000;
        })) << c.name;
        GUID subtype {};
        ASSERT_EQ(later->LayoutType()->GetGUID(MF_MT_SUBTYPE, &subtype), S_OK);
        EXPECT_EQ(subtype, MFVideoFormat_RGB32) << c.name;
        decoder.Shutdown();
    }
}

} // namespace
