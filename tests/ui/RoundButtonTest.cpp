#include "ui/RoundButton.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowMessageHandler.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/D2DManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

const QColor kBackground(255, 255, 255);
const QColor kFace(230, 230, 250);
const QColor kDisabledFace(222, 222, 222);
const QColor kHover(173, 216, 230);
constexpr uint16_t kOrangeX = 156;

// Counts the main window's paints, which is how a repaint request shows.
class PaintCounter : public WindowMessageHandler {
public:
    LRESULT OnWindowMessage(HWND, const WindowMessage& message) override
    {
        paints += message.msg == WM_PAINT;
        return 0;
    }
    int paints = 0;
};

class RoundButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgettest::EnsureApplication();
        SetDesktopDpi(96.0f, 96.0f);
        ASSERT_EQ(EnsureRenderTarget(), S_OK);
        window = std::make_unique<MessageWindow>(&counter);
        window->resize(200, 200);
        window->show();
        g_hwndMain = window.get();
        Settle();
    }
    void TearDown() override
    {
        g_hwndMain = nullptr;
        window.reset();
        DropRenderTarget();
        SetDesktopDpi(96.0f, 96.0f);
    }

    // Delivers pending repaints; returns how many paints happened.
    int Settle()
    {
        const int before = counter.paints;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return counter.paints - before;
    }

    static QImage Render(RoundButton& button, int size = 100)
    {
        QImage image = widgettest::BlankImage(size, size, kBackground);
        QPainter painter(&image);
        painter.translate(30, 7);   // the button draws in window pixels whatever the transform
        button.Paint(painter);
        return image;
    }

    static LPARAM At(int x, int y) { return MakePointLParam(x, y); }

    PaintCounter counter;
    std::unique_ptr<MessageWindow> window;
};

// Half an outline pixel over the background, as an antialiased 1-pixel stroke on the edge gives.
int HalfBlend(int outline, int background) { return (outline + background + 1) / 2; }

TEST_F(RoundButtonTest, FaceAndOutlineColoursInEachLook)
{
    RoundButton button(window.get(), 20, 20, 50, 50, [] {}, 32, true, kOrangeX);
    QImage normal = Render(button);
    EXPECT_EQ(widgettest::At(normal, 24, 45), kFace);
    EXPECT_EQ(widgettest::At(normal, 20, 45), kFace);      // the fill covers the inner half of the outline
    EXPECT_NEAR(widgettest::At(normal, 19, 45).red(), HalfBlend(0, 255), 3);
    EXPECT_NEAR(widgettest::At(normal, 45, 70).green(), HalfBlend(0, 255), 3);

    ASSERT_TRUE(button.HandleMessage(window.get(), WM_MOUSEMOVE, 0, At(40, 40)));
    QImage hovered = Render(button);
    EXPECT_EQ(widgettest::At(hovered, 24, 45), kHover);
    EXPECT_NEAR(widgettest::At(hovered, 19, 45).red(), HalfBlend(0, 255), 3);

    button.SetEnabled(false);
    EXPECT_FALSE(button.HandleMessage(window.get(), WM_MOUSEMOVE, 0, At(41, 40)));
    // Disabled: a grey face, a grey outline.
    QImage disabled = Render(button);
    EXPECT_EQ(widgettest::At(disabled, 24, 45), kDisabledFace);
    EXPECT_NEAR(widgettest::At(disabled, 19, 45).red(), HalfBlend(169, 255), 3);
}

TEST_F(RoundButtonTest, PictureIsCentredAndFadedWhenDisabled)
{
    const QImage* picture = GetBitmap(kOrangeX);
    ASSERT_NE(picture, nullptr);
    const QColor ink = picture->pixelColor(24, 24);
    ASSERT_EQ(ink.alpha(), 255);

    // 48 pixels in a 50-pixel button: drawn one to one from (21, 21).
    RoundButton button(window.get(), 20, 20, 50, 50, [] {}, 48, true, kOrangeX);
    EXPECT_EQ(widgettest::At(Render(button), 45, 45), ink);
    EXPECT_EQ(widgettest::At(Render(button), 21, 45), kFace);   // transparent part of the picture

    // Disabled: 30% of the picture over the grey face, unmistakably off.
    button.SetEnabled(false);
    const QColor faded = widgettest::At(Render(button), 45, 45);
    EXPECT_NEAR(faded.red(), ink.red() * 0.3 + kDisabledFace.red() * 0.7, 2);
    EXPECT_NEAR(faded.green(), ink.green() * 0.3 + kDisabledFace.green() * 0.7, 2);
    EXPECT_NEAR(faded.blue(), ink.blue() * 0.3 + kDisabledFace.blue() * 0.7, 2);

    // A running job's button shows a red stop square in place of the picture.
    button.SetEnabled(true);
    button.SetStopSquare(true);
    const QImage stop = Render(button);
    EXPECT_EQ(widgettest::At(stop, 45, 45), QColor(178, 34, 34));
    EXPECT_EQ(widgettest::At(stop, 24, 45), kFace);
}

TEST_F(RoundButtonTest, CornerRadiusIsATenthOfTheSize)
{
    // On the diagonal from the corner the first pixel wholly inside a corner of
    // radius r is at ceil(r (1 - 1/sqrt 2)): 2 for radius 5, 1 for radius 1.
    RoundButton large(window.get(), 20, 20, 50, 50, [] {}, 10, true, kOrangeX);
    const QImage largeImage = Render(large);
    EXPECT_NE(widgettest::At(largeImage, 21, 21), kFace);
    EXPECT_EQ(widgettest::At(largeImage, 22, 22), kFace);
    EXPECT_NE(widgettest::At(largeImage, 68, 68), kFace);
    EXPECT_EQ(widgettest::At(largeImage, 67, 67), kFace);
    // The straight edges start 5 pixels from each corner, across and down.
    EXPECT_NE(widgettest::At(largeImage, 24, 20), kFace);
    EXPECT_EQ(widgettest::At(largeImage, 25, 20), kFace);
    EXPECT_NE(widgettest::At(largeImage, 20, 24), kFace);
    EXPECT_EQ(widgettest::At(largeImage, 20, 25), kFace);

    RoundButton small(window.get(), 20, 20, 18, 18, [] {}, 4, true, kOrangeX);
    const QImage smallImage = Render(small);
    EXPECT_NE(widgettest::At(smallImage, 20, 20), kFace);
    EXPECT_EQ(widgettest::At(smallImage, 21, 21), kFace);
    EXPECT_EQ(widgettest::At(smallImage, 36, 36), kFace);
    EXPECT_NE(widgettest::At(smallImage, 37, 37), kFace);
}

TEST_F(RoundButtonTest, OutlineWidthFollowsTheDpi)
{
    SetDesktopDpi(192.0f, 192.0f);
    RoundButton button(window.get(), 20, 20, 50, 50, [] {}, 10, true, kOrangeX);
    const QImage image = Render(button);
    EXPECT_EQ(widgettest::At(image, 19, 45), QColor(0, 0, 0));   // the outer half of a 2-pixel stroke
    EXPECT_EQ(widgettest::At(image, 20, 45), kFace);
}

TEST_F(RoundButtonTest, MissingPictureStillDrawsTheFaceAndLogs)
{
    RoundButton button(window.get(), 20, 20, 50, 50, [] {}, 32, true, 150);
    const size_t before = widgettest::LogSize();
    const QImage image = Render(button);
    EXPECT_EQ(widgettest::At(image, 45, 45), kFace);
    EXPECT_NE(widgettest::LogSince(before).find("##picture != nullptr## FAILED RoundButton:"), std::string::npos);
}

TEST_F(RoundButtonTest, RepaintsOnlyWhenTheLookChanges)
{
    int clicks = 0;
    RoundButton button(window.get(), 20, 20, 50, 50, [&clicks] { ++clicks; }, 32, true, kOrangeX);
    EXPECT_EQ(Settle(), 1);   // a new button shows itself

    struct Step {
        UINT msg;
        int x;
        bool handled;
        bool repaint;
    };
    const Step steps[] = {
        {WM_MOUSEMOVE, 40, true, true},    {WM_MOUSEMOVE, 41, true, false}, {WM_LBUTTONDOWN, 41, true, false},
        {WM_LBUTTONUP, 41, true, true},    {WM_MOUSEMOVE, 150, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.msg << " at " << step.x);
        EXPECT_EQ(button.HandleMessage(window.get(), step.msg, 0, At(step.x, 40)), step.handled);
        EXPECT_EQ(Settle(), step.repaint ? 1 : 0);
    }
    EXPECT_EQ(clicks, 1);

    button.SetEnabled(false);
    EXPECT_EQ(Settle(), 1);
    for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
        EXPECT_FALSE(button.HandleMessage(window.get(), msg, 0, At(40, 40)));
    }
    EXPECT_EQ(Settle(), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.IsEnabled());

    button.SetImage(157);
    EXPECT_EQ(button.ImageId(), 157);
    EXPECT_EQ(Settle(), 0);   // the caller asks for that repaint
}

} // namespace
