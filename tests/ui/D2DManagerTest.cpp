/*
 * Covers the shared drawing helpers: DPI scaling from units to pixels, reading the screen DPI with
 * its log line, decoding pictures and caching them per render target, binding a painter for window
 * paint, and drawing one- and two-line text. The fixture sets 96 DPI and drops the render target
 * both before and after each test, so neither DPI nor cached pictures leak between tests. Drawing
 * is checked by rendering into blank images and scanning them for dark pixels.
 */
#include "ui/D2DManager.h"

#include "tests/ui/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cstdio>

namespace {

// Every test starts with no render target, which the decoding test relies on to get E_POINTER
// first.
class D2DManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgettest::EnsureApplication();
        SetDesktopDpi(96.0f, 96.0f);
        DropRenderTarget();
    }
    void TearDown() override
    {
        DropRenderTarget();
        SetDesktopDpi(96.0f, 96.0f);
    }
};

TEST_F(D2DManagerTest, ToPixelsScalesWithDpiAndRoundsUp)
{
    struct Case {
        float dpi;
        uint32_t units;
        float expected;
    };
    // 50 units at 120 DPI is 62.5 and rounds up to 63. 321 at 144 is 481.5 and becomes 482, and 3
    // at 144 is 4.5 and becomes 5. 48 at 120 is exactly 60, so a whole result stays unchanged.
    // Zero stays zero.
    const Case cases[] = {
        {96.0f, 50, 50.0f}, {120.0f, 50, 63.0f}, {144.0f, 321, 482.0f},
        {120.0f, 0, 0.0f},  {144.0f, 3, 5.0f},   {120.0f, 48, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units at " << c.dpi << " DPI");
        // Only the X DPI differs from 96 here, so ToPixelsY must return the units unscaled. The
        // next two lines swap the roles of X and Y.
        SetDesktopDpi(c.dpi, 96.0f);
        EXPECT_EQ(ToPixelsX(c.units), c.expected);
        EXPECT_EQ(ToPixelsY(c.units), static_cast<float>(c.units));
        SetDesktopDpi(96.0f, c.dpi);
        EXPECT_EQ(ToPixelsY(c.units), c.expected);
        EXPECT_EQ(ToPixelsX(c.units), static_cast<float>(c.units));
    }
}

TEST_F(D2DManagerTest, SharedResourcesReadTheScreenDpiAndLogIt)
{
    // The 200 set here is not what remains: after the call, DpiX and DpiY equal the primary
    // screen's logical DPI.
    SetDesktopDpi(200.0f, 200.0f);
    // The log size is taken first, so only what CreateSharedDrawingResources writes is compared.
    const size_t before = widgettest::LogSize();
    ASSERT_EQ(CreateSharedDrawingResources(), S_OK);
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(DpiX(), static_cast<float>(screen->logicalDotsPerInchX()));
    EXPECT_EQ(DpiY(), static_cast<float>(screen->logicalDotsPerInchY()));
    char expected[64];
    // The expected line is formatted with %f from the values just read, so it matches whatever DPI
    // the screen reports.
    std::snprintf(expected, sizeof expected, "DPI = %f, %f\n", DpiX(), DpiY());
    // The first line of a new log file is preceded by a byte order mark.
    EXPECT_TRUE(widgettest::LogSince(before).ends_with(expected)) << widgettest::LogSince(before);
    // The text size scales 13 by integer arithmetic and truncates. For example, 144 DPI gives
    // 13*144/96 = 1872/96 = 19.
    EXPECT_EQ(GetTextFormat().pixelSize(), 13 * static_cast<int>(DpiY()) / 96);
}

TEST_F(D2DManagerTest, EveryPictureDecodesTo48x48Premultiplied)
{
    ASSERT_EQ(EnsureRenderTarget(), S_OK);
    // The id 150 is left out here; the test below uses it as the unknown picture.
    for (uint16_t id : {147, 151, 152, 153, 154, 155, 156, 157, 158}) {
        SCOPED_TRACE(id);
        const QImage* picture = GetBitmap(id);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), QSize(48, 48));
        EXPECT_EQ(picture->format(), QImage::Format_ARGB32_Premultiplied);
        // A real picture: transparent corners, something opaque in the middle area.
        EXPECT_EQ(qAlpha(picture->pixel(0, 0)), 0);
        int opaque = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                // The picture must have more than a tenth of its 2304 pixels, that is over 230,
                // fully opaque.
                opaque += qAlpha(picture->pixel(x, y)) == 255;
            }
        }
        EXPECT_GT(opaque, 48 * 48 / 10);
    }
}

TEST_F(D2DManagerTest, PictureIsDecodedOncePerRenderTarget)
{
    ASSERT_EQ(EnsureRenderTarget(), S_OK);
    // The count is read after EnsureRenderTarget, since earlier tests may already have decoded
    // pictures.
    const uint32_t start = PictureDecodeCount();
    const QImage* first = GetBitmap(156);
    ASSERT_NE(first, nullptr);
    // The second request returns the same pointer without decoding again.
    EXPECT_EQ(GetBitmap(156), first);
    EXPECT_EQ(PictureDecodeCount(), start + 1);

    // Dropping the render target discards the cache, so the next request decodes again and the
    // count reaches start + 2.
    ASSERT_EQ(DropRenderTarget(), S_OK);
    ASSERT_EQ(EnsureRenderTarget(), S_OK);
    ASSERT_NE(GetBitmap(156), nullptr);
    EXPECT_EQ(PictureDecodeCount(), start + 2);
}

TEST_F(D2DManagerTest, UnknownPictureGivesNullAndLogsEveryTime)
{
    ASSERT_EQ(EnsureRenderTarget(), S_OK);
    // A failure is not cached: the second attempt fails again and logs both lines again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const size_t before = widgettest::LogSize();
        EXPECT_EQ(GetBitmap(150), nullptr);
        const std::string log = widgettest::LogSince(before);
        EXPECT_NE(log.find("FAILED: hr=0x80004005 D2DManager:"), std::string::npos) << log;
        EXPECT_NE(log.find("##loaded## FAILED D2DManager:"), std::string::npos) << log;
    }
    // A failed id leaves the other pictures decodable.
    EXPECT_NE(GetBitmap(151), nullptr);
}

TEST_F(D2DManagerTest, DecodingNeedsARenderTargetAndAnOutPointer)
{
    QImage picture;
    // With no render target the call returns E_POINTER and leaves the out image null.
    EXPECT_EQ(DecodePictureResource(151, &picture), E_POINTER);
    EXPECT_TRUE(picture.isNull());
    ASSERT_EQ(EnsureRenderTarget(), S_OK);
    EXPECT_EQ(DecodePictureResource(151, nullptr), E_POINTER);
    EXPECT_EQ(DecodePictureResource(151, &picture), S_OK);
    EXPECT_EQ(picture.size(), QSize(48, 48));
}

TEST_F(D2DManagerTest, WindowPaintBindsOnlyAnActivePainter)
{
    QImage image = widgettest::BlankImage(20, 20);
    QPainter idle;
    // A QPainter that was never begun is not active, so it is refused with nullptr.
    EXPECT_EQ(BeginWindowPaint(idle), nullptr);

    QPainter painter(&image);
    EXPECT_EQ(BeginWindowPaint(painter), &painter);
    EndWindowPaint();

    const size_t before = widgettest::LogSize();
    // A second EndWindowPaint with no painter bound writes a failure line to the log.
    EndWindowPaint();
    EXPECT_NE(widgettest::LogSince(before).find("FAILED D2DManager:"), std::string::npos);
}

// Rows of the image that hold any dark ink, as [first, last]; {-1, -1} when none.
std::pair<int, int> InkRows(const QImage& image, int* rightmostInk)
{
    // The rightmost ink column is reported through the out pointer, and stays -1 when there is no
    // ink at all.
    std::pair<int, int> rows{-1, -1};
    *rightmostInk = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A grey value below 128 counts as ink; the blank background reads 255.
            if (qGray(image.pixel(x, y)) < 128) {
                if (rows.first < 0) {
                    rows.first = y;
                }
                rows.second = y;
                *rightmostInk = std::max(*rightmostInk, x);
            }
        }
    }
    return rows;
}

TEST_F(D2DManagerTest, LongTextStaysOnOneLineInsideItsRectangle)
{
    QImage image = widgettest::BlankImage(200, 100);
    const QRectF rect(20, 10, 100, 80);
    {
        QPainter painter(&image);
        // Eighty W characters are far wider than the 100-pixel rectangle.
        DrawFormattedText(painter, std::string(80, 'W'), rect, Qt::black);
    }
    int rightmost = 0;
    const auto [top, bottom] = InkRows(image, &rightmost);
    ASSERT_GE(top, 0);
    // The rectangle ends at x = 120, so ink between 101 and 120 means the text was elided to the
    // full width.
    EXPECT_LE(rightmost, 120);            // elided, not overflowing
    EXPECT_GT(rightmost, 100);            // the ellipsis fills the line to the end
    EXPECT_LT(bottom - top, 20);          // one line, not wrapped
    // The rectangle spans y 10..90, so its middle is 50.
    EXPECT_NEAR((top + bottom) / 2.0, 50.0, 4.0);   // centred vertically
}

TEST_F(D2DManagerTest, LineBreakGivesTwoLinesCentredAsABlock)
{
    QImage one = widgettest::BlankImage(200, 100);
    QImage two = widgettest::BlankImage(200, 100);
    const QRectF rect(10, 10, 180, 80);
    {
        QPainter painter(&one);
        DrawFormattedText(painter, "File: HELLO", rect, Qt::black);
    }
    {
        QPainter painter(&two);
        DrawFormattedText(painter, "File: HELLO\r\nStatus: HELLO", rect, Qt::black);
    }
    int rightmost = 0;
    const auto oneRows = InkRows(one, &rightmost);
    // The rightmost column is overwritten here and not used; only the rows are compared.
    const auto twoRows = InkRows(two, &rightmost);
    // The two-line span covers both lines and the gap between them, so it must exceed twice the
    // height of one line.
    EXPECT_GT(twoRows.second - twoRows.first, 2 * (oneRows.second - oneRows.first));
    EXPECT_NEAR((twoRows.first + twoRows.second) / 2.0, 50.0, 4.0);
    // Because the block is centred as a whole, its first ink row rises above the single line's and
    // its last ink row falls below it.
    EXPECT_LT(twoRows.first, oneRows.first);
    EXPECT_GT(twoRows.second, oneRows.second);
}

} // namespace
