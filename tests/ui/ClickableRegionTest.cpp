/*
 * Drives a ClickableRegion with scripted mouse messages and checks two things after each one:
 * whether the region claimed it, and whether it asked for a repaint. At the end of a script it
 * checks how many clicks the callback saw and whether the region is still hovering. Each script
 * gets a fresh region, so no press or hover carries from one script into the next. The other tests
 * show that both edges of the rectangle count as inside, that negative points never do, and that
 * disabling drops the hover and the press together.
 */
#include "ui/ClickableRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One message at a point, with the expected return of HandleMessage and the expected NeedsRepaint
// right after it.
struct Step {
    UINT msg;
    int x;
    int y;
    bool handled;
    bool repaint;
};

// The click count and hover state are checked once, after the last step of the sequence.
struct Sequence {
    std::string name;
    std::vector<Step> steps;
    int clicks;
    bool hoveringAfter;
};

// The region used by the sequences: 15..65 across, 20..50 down.
constexpr float kX = 15, kY = 20, kW = 50, kH = 30;
// The point 40,35 lies inside 15..65 by 20..50. The point 100,35 lies at the same height but to
// the right, so only x decides between the two.
constexpr int kInX = 40, kInY = 35, kOutX = 100, kOutY = 35;

TEST(ClickableRegionTest, MessageSequences)
{
    // In the third sequence, moving out while pressed drops the press. The later up inside is then
    // refused and counts no click, yet the move back still leaves the region hovering. In the
    // second sequence, the up ends the hover even though the pointer stays inside.
    const std::vector<Sequence> sequences = {
        {"down and up inside, no move between: a click",
         {{WM_LBUTTONDOWN, kInX, kInY, true, false}, {WM_LBUTTONUP, kInX, kInY, true, true}}, 1, false},
        {"hover, down, up: a click, then the normal look until the next move",
         {{WM_MOUSEMOVE, kInX, kInY, true, true},
          {WM_LBUTTONDOWN, kInX, kInY, true, false},
          {WM_LBUTTONUP, kInX, kInY, true, true}},
         1, false},
        {"down inside, move outside, move back, up inside: no click",
         {{WM_LBUTTONDOWN, kInX, kInY, true, false},
          {WM_MOUSEMOVE, kOutX, kOutY, false, false},
          {WM_MOUSEMOVE, kInX, kInY, true, true},
          {WM_LBUTTONUP, kInX, kInY, false, false}},
         0, true},
        {"moving within a hovered region asks for no repaint",
         {{WM_MOUSEMOVE, kInX, kInY, true, true}, {WM_MOUSEMOVE, kInX + 1, kInY, true, false},
          {WM_MOUSEMOVE, kInX + 2, kInY + 3, true, false}},
         0, true},
        {"leaving repaints once",
         {{WM_MOUSEMOVE, kInX, kInY, true, true}, {WM_MOUSEMOVE, kOutX, kOutY, false, true},
          {WM_MOUSEMOVE, kOutX + 1, kOutY, false, false}},
         0, false},
        {"down outside, up inside: no click",
         {{WM_LBUTTONDOWN, kOutX, kOutY, false, false}, {WM_LBUTTONUP, kInX, kInY, false, false}}, 0, false},
        {"up outside clears the press",
         {{WM_LBUTTONDOWN, kInX, kInY, true, false},
          {WM_LBUTTONUP, kOutX, kOutY, false, false},
          {WM_LBUTTONUP, kInX, kInY, false, false}},
         0, false},
        {"other messages are not for the region",
         {{WM_PAINT, kInX, kInY, false, false}, {WM_MOUSEWHEEL, kInX, kInY, false, false},
          {WM_VSCROLL, kInX, kInY, false, false}},
         0, false},
    };

    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        int clicks = 0;
        // The callback captures the local counter by reference, so each sequence counts only its
        // own clicks.
        ClickableRegion region(kX, kY, kW, kH, [&clicks] { ++clicks; });
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& step = sequence.steps[i];
            // The window is null throughout, and every expectation rests on the message and its
            // point alone.
            EXPECT_EQ(region.HandleMessage(nullptr, step.msg, 0, MakePointLParam(step.x, step.y)), step.handled);
            EXPECT_EQ(region.NeedsRepaint(), step.repaint);
        }
        EXPECT_EQ(clicks, sequence.clicks);
        EXPECT_EQ(region.IsHovering(), sequence.hoveringAfter);
        // Every sequence either releases the press or loses it, so none may end pressed.
        EXPECT_FALSE(region.IsPressed());
    }
}

TEST(ClickableRegionTest, BothEdgesAreInsideAndNegativePointsNever)
{
    struct Point {
        int x;
        int y;
        bool inside;
    };
    {
        ClickableRegion region(kX, kY, kW, kH, [] {});
        // 15,20 and 65,50 are opposite corners and both are inside, so both edges are inclusive.
        // 14 and 66 lie one pixel outside across, and 19 and 51 one pixel outside down.
        for (const Point& p : {Point{15, 20, true}, Point{65, 50, true}, Point{14, 35, false}, Point{66, 35, false},
                               Point{40, 19, false}, Point{40, 51, false}}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(region.HandleMessage(nullptr, WM_MOUSEMOVE, 0, MakePointLParam(p.x, p.y)), p.inside);
        }
    }
    // This region spans -20..30 both ways. Points with a negative coordinate are refused although
    // the rectangle covers them, while 0,0 and the far corner 30,30 are accepted.
    ClickableRegion straddling(-20, -20, 50, 50, [] {});
    for (const Point& p : {Point{-5, 5, false}, Point{5, -5, false}, Point{-1, -1, false}, Point{0, 0, true},
                           Point{30, 30, true}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(straddling.HandleMessage(nullptr, WM_MOUSEMOVE, 0, MakePointLParam(p.x, p.y)), p.inside);
    }
}

TEST(ClickableRegionTest, DisabledRegionIgnoresEverythingAndForgetsHover)
{
    int clicks = 0;
    ClickableRegion region(kX, kY, kW, kH, [&clicks] { ++clicks; });
    ASSERT_TRUE(region.HandleMessage(nullptr, WM_MOUSEMOVE, 0, MakePointLParam(kInX, kInY)));
    ASSERT_TRUE(region.HandleMessage(nullptr, WM_LBUTTONDOWN, 0, MakePointLParam(kInX, kInY)));

    // Disabling while hovered and pressed must clear both at once, without any further message.
    region.SetEnabled(false);
    EXPECT_FALSE(region.IsHovering());
    EXPECT_FALSE(region.IsPressed());
    // No message is claimed and none asks for a repaint, so neither hover nor press can build up
    // again while disabled.
    for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}) {
        EXPECT_FALSE(region.HandleMessage(nullptr, msg, 0, MakePointLParam(kInX, kInY)));
        EXPECT_FALSE(region.NeedsRepaint());
    }
    EXPECT_EQ(clicks, 0);

    // Enabling brings back neither the hover nor the press, which was dropped at disable time.
    region.SetEnabled(true);
    EXPECT_FALSE(region.IsHovering());
    // The press before disabling is gone: an up alone is no click.
    EXPECT_FALSE(region.HandleMessage(nullptr, WM_LBUTTONUP, 0, MakePointLParam(kInX, kInY)));
    EXPECT_EQ(clicks, 0);
}

} // namespace
