/*
 * Checks the playback timeline bar: its position and duration text, how presses and drags on the
 * track become start, seek and end callbacks, and what it paints with and without a movie. The
 * fixture gives the bar a 301×20 rectangle at (10, 291) in a 400×400 window whose handler ignores
 * everything. It sends mouse messages straight to the bar and records each callback as a string,
 * in the order heard.
 */
#include "ui/TimelineBar.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowMessageHandler.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/D2DManager.h"
#include "util/MediaTime.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecond = kTicksPerSecond;

class NoHandling : public WindowMessageHandler {
public:
    LRESULT OnWindowMessage(HWND, const WindowMessage&) override { return 0; }
};

class TimelineBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgettest::EnsureApplication();
        SetDesktopDpi(96.0f, 96.0f);
        window = std::make_unique<MessageWindow>(&handler);
        window->resize(400, 400);
        // The seek callback records time / 1000, so a seek to 7.5 s is heard as 75000 and one to
        // 10 s as 100000.
        bar = std::make_unique<TimelineBar>(
            window.get(), QRectF(10, 291, 301, 20),
            TimelineBar::Callbacks {[this] { heard.push_back("start"); },
                                    [this](int64_t time) { heard.push_back(std::to_string(time / 1000)); },
                                    [this] { heard.push_back("end"); }});
    }

    bool Send(UINT msg, int x, int y) { return bar->HandleMessage(window.get(), msg, 0, MakePointLParam(x, y)); }
    // Maps a share of the track, from 0 to 1, to the nearest window x, so the tests follow the
    // track wherever the bar lays it out inside its rectangle.
    int TrackX(double share) const
    {
        const QRectF track = bar->TrackRect();
        return static_cast<int>(std::lround(track.left() + track.width() * share));
    }

    NoHandling handler;
    std::unique_ptr<MessageWindow> window;
    std::unique_ptr<TimelineBar> bar;
    std::vector<std::string> heard; // the callbacks in order, times in 0.1 ms
};

TEST_F(TimelineBarTest, TimesReadAsMinutesAndSecondsOrWithHours)
{
    const struct {
        int64_t position, duration;
        const char* text;
    } cases[] = {
        {12 * kSecond, 63 * kSecond, "0:12 / 1:03"},
        {0, kSecond / 2, "0:00 / 0:00"},
        {59 * kSecond + kSecond * 9 / 10, 600 * kSecond, "0:59 / 10:00"},
        {3725 * kSecond, 7200 * kSecond, "1:02:05 / 2:00:00"},
        {5 * kSecond, 3600 * kSecond, "0:00:05 / 1:00:00"},
    };
    // Under an hour of duration both times read m:ss; from an hour on both use h:mm:ss. Fractions
    // of a second are dropped, so 59.9 s shows 0:59 and 0.5 s shows 0:00.
    for (const auto& c : cases) {
        EXPECT_EQ(TimelineBar::FormatTimes(c.position, c.duration), c.text);
    }
}

TEST_F(TimelineBarTest, ClickJumpsDragScrubsAndNothingWithoutAMovie)
{
    // No movie: the bar takes no clicks.
    EXPECT_FALSE(Send(WM_LBUTTONDOWN, TrackX(0.5), 301));
    // With no times set the press is refused and no callback fires.
    EXPECT_TRUE(heard.empty());

    bar->SetTimes(0, 10 * kSecond);
    // Outside the bar.
    EXPECT_FALSE(Send(WM_LBUTTONDOWN, TrackX(0.5), 280));
    EXPECT_FALSE(Send(WM_MOUSEMOVE, TrackX(0.5), 301)) << "moves without a press are not the bar's";

    // A click at three quarters.
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, TrackX(0.75), 301));
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_TRUE(Send(WM_LBUTTONUP, TrackX(0.75), 301));
    EXPECT_FALSE(bar->IsDragging());
    // A click is a press and a release at one spot: start, a seek on the press, the same seek
    // again on the release, then end.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], "start");
    EXPECT_NEAR(std::stod(heard[1]), 75'000, 400) << "7.5 s, within a pixel";
    EXPECT_EQ(heard[2], heard[1]);
    EXPECT_EQ(heard[3], "end");

    // A drag follows the pointer past both ends and off the bar, within the movie.
    heard.clear();
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, TrackX(0.1), 301));
    // Past the right end the seek stops at the duration (10 s, heard as 100000), and past the left
    // end at 0. The y coordinate stops mattering once a drag has begun.
    EXPECT_TRUE(Send(WM_MOUSEMOVE, 390, 100));
    EXPECT_TRUE(Send(WM_MOUSEMOVE, -20, 380));
    EXPECT_TRUE(Send(WM_LBUTTONUP, TrackX(0.5), 0));
    // heard[1] and heard[4] are matched against themselves, so this line checks only the order and
    // count. The value of heard[4] is checked on its own just below.
    EXPECT_EQ(heard, (std::vector<std::string> {"start", heard[1], "100000", "0", heard[4], "end"}));
    EXPECT_NEAR(std::stod(heard[4]), 50'000, 400);
}

TEST_F(TimelineBarTest, DrawsThePlayedPartAndTheKnobOnlyWithAMovie)
{
    const QColor grey(211, 211, 211);
    const auto render = [&] {
        QImage image = widgettest::BlankImage(400, 400, grey);
        QPainter painter(&image);
        bar->Paint(painter);
        return image;
    };
    const int y = static_cast<int>(bar->TrackRect().center().y());
    // With no times set, every sampled pixel along the track's centre row stays the background
    // grey.
    QImage empty = render();
    for (int x = 10; x < 311; x += 5) {
        EXPECT_EQ(widgettest::At(empty, x, y), grey) << x;
    }

    // 5 s of 20 s puts the knob at a quarter of the track, with the played colour before it and
    // the empty colour after.
    bar->SetTimes(5 * kSecond, 20 * kSecond);
    const QImage shot = render();
    // Played up to a quarter, empty after the knob, the time at the right end.
    EXPECT_EQ(widgettest::At(shot, TrackX(0.12), y), QColor(70, 130, 180));
    EXPECT_EQ(widgettest::At(shot, TrackX(0.6), y), QColor(245, 245, 245));
    EXPECT_EQ(widgettest::At(shot, TrackX(0.25), y), QColor(230, 230, 250)) << "the knob";
    // Counts dark pixels across the bar's 20 rows, from 10 pixels past the track's end to the
    // bar's right edge, as evidence that the time text was drawn.
    int dark = 0;
    for (int x = static_cast<int>(bar->TrackRect().right()) + 10; x < 311; ++x) {
        for (int row = 291; row < 311; ++row) {
            dark += widgettest::At(shot, x, row).lightness() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20) << "the time text";
    EXPECT_LT(bar->TrackRect().right(), 311 - 60) << "room for \"0:05 / 0:20\"";
}

} // namespace
