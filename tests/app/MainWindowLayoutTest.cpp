#include "app/MainWindowLayout.h"

#include "ui/D2DManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class MainWindowLayoutTest : public ::testing::Test {
protected:
    void TearDown() override { SetDesktopDpi(96.0f, 96.0f); }
};

TEST_F(MainWindowLayoutTest, TheMinimumIsTheFixedLayoutAtEveryDpi)
{
    const struct {
        float dpi;
        double scale;
    } cases[] = {{96.0f, 1.0}, {120.0f, 1.25}, {144.0f, 1.5}, {192.0f, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        SetDesktopDpi(c.dpi, c.dpi);
        // Each length in units, rounded up to pixels on its own.
        const auto px = [&](double units) { return std::ceil(units * c.scale); };
        const QSize minimum = MinimumClientSize();
        EXPECT_EQ(minimum, QSize(static_cast<int>(px(651)), static_cast<int>(px(381))));
        // Below the minimum too: laid out as the minimum.
        for (const QSize size : {minimum, QSize(10, 10)}) {
            const MainWindowLayout layout = ComputeMainWindowLayout(size);
            EXPECT_EQ(layout.preview, QRectF(px(10), px(10), px(301), px(281)));
            EXPECT_EQ(layout.timeline, QRectF(px(10), px(291), px(301), px(20)));
            const double buttonX[] = {15, 75, 135, 195, 255};
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(layout.buttons[i], QRectF(px(buttonX[i]), px(321), px(50), px(50))) << i;
            }
            EXPECT_EQ(layout.pane, QRectF(px(321), px(10), px(301), px(361)));
            EXPECT_EQ(layout.scrollBar, QRectF(px(622), px(10), px(20), px(361)));
        }
    }
}

TEST_F(MainWindowLayoutTest, ALargerWindowGivesThePreviewTheRoom)
{
    for (const QSize size : {QSize(1200, 875), QSize(652, 382), QSize(1920, 1050), QSize(700, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const MainWindowLayout layout = ComputeMainWindowLayout(size);
        // The pane keeps its width at the right edge, the full height between the margins.
        EXPECT_EQ(layout.pane.width(), 301);
        EXPECT_EQ(layout.scrollBar.right(), size.width() - 9);
        EXPECT_EQ(layout.pane.top(), 10);
        EXPECT_EQ(layout.pane.bottom(), size.height() - 10);
        EXPECT_EQ(layout.scrollBar.left(), layout.pane.right());
        // The preview takes the rest: 10 from the pane, 90 above the bottom for the timeline and the buttons.
        EXPECT_EQ(layout.preview.topLeft(), QPointF(10, 10));
        EXPECT_EQ(layout.preview.right(), layout.pane.left() - 10);
        EXPECT_EQ(layout.preview.bottom(), size.height() - 90);
        EXPECT_EQ(layout.timeline, QRectF(10, layout.preview.bottom(), layout.preview.width(), 20));
        // The buttons, 60 apart, stay centred under it (within the half pixel of an odd remainder).
        const double rowCentre = (layout.buttons[0].left() + layout.buttons[4].right()) / 2;
        EXPECT_NEAR(rowCentre, layout.preview.center().x(), 0.5);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(layout.buttons[i].top(), layout.timeline.bottom() + 10) << i;
            EXPECT_EQ(layout.buttons[i].left(), layout.buttons[0].left() + 60.0 * static_cast<double>(i)) << i;
        }
    }
}

TEST_F(MainWindowLayoutTest, ANewWindowTakesTwoThirdsOfTheScreensHeightInTheMinimumsShape)
{
    EXPECT_EQ(StartingClientSize(QSize(1280, 1000)), QSize(1138, 666));
    // Too wide for the screen: as wide as it, the height following.
    EXPECT_EQ(StartingClientSize(QSize(1000, 1200)), QSize(1000, 585));
    // A small screen: never below the minimum.
    EXPECT_EQ(StartingClientSize(QSize(700, 1500)), QSize(700, 410));
    EXPECT_EQ(StartingClientSize(QSize(800, 480)), QSize(651, 381));
    EXPECT_EQ(StartingClientSize(QSize(600, 400)), QSize(651, 381));
}

} // namespace
