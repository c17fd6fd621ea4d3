#include "ui/JobListPane.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowMessageHandler.h"
#include "tests/ui/PaneTestJobs.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/D2DManager.h"
#include "ui/JobListScrollBar.h"
#include "ui/RoundButton.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

namespace {

// The pane's background, which also shows through where a row has no job.
const QColor kPaneGrey(169, 169, 169);
// The background of a row card that shows a job.
const QColor kRowWhite(245, 245, 245);

// Stands in for the main window: offers every message to its handlers in order
// and counts the paints.
class MainWindowStandIn : public WindowMessageHandler {
public:
    // During WM_PAINT the window's active painter is dereferenced, so one must be bound while the
    // paint is handled.
    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override
    {
        if (message.msg == WM_PAINT) {
            ++paints;
            painted += hwnd->ActivePainter()->paintEngine()->systemClip();
        }
        // The first handler to claim a message ends the search; SetUp puts the pane before the
        // scroll bar.
        for (EventHandler* handler : handlers) {
            if (handler->HandleMessage(hwnd, message.msg, message.wParam, message.lParam)) {
                return 0;
            }
        }
        return 0;
    }
    std::vector<EventHandler*> handlers;
    // The number of WM_PAINT messages seen, which Settle uses to report how many paints a step
    // caused.
    int paints = 0;
    QRegion painted;   // everything repainted so far
};

class JobListPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgettest::EnsureApplication();
        SetDesktopDpi(96.0f, 96.0f);
        ASSERT_EQ(EnsureRenderTarget(), S_OK);
        window = std::make_unique<MessageWindow>(&main);
        window->resize(651, 381);
        window->show();
        // g_hwndMain is set before the pane and scroll bar exist, and cleared in TearDown before
        // the window goes.
        g_hwndMain = window.get();
        jobs = std::make_unique<panetest::JobListWithRecords>();
        // At 96 DPI ToPixels returns the units unchanged, so the pane covers 321..622 across and
        // 10..371 down, the pixel values the geometry test expects.
        pane = std::make_unique<JobListPane>(window.get(), ToPixelsX(321), ToPixelsY(10), ToPixelsX(301),
                                             ToPixelsY(361), jobs->List());
        scrollBar = std::make_unique<JobListScrollBar>(window.get(), pane.get(), ToPixelsX(622), ToPixelsY(10),
                                                       ToPixelsX(20), ToPixelsY(361));
        main.handlers = {pane.get(), scrollBar.get()};
        // The paints caused by showing the window are flushed here, so later paint counts start
        // from a quiet window.
        Settle();
    }
    void TearDown() override
    {
        // The handlers are cleared first so that no message reaches a destroyed control. The
        // scroll bar goes before the pane it was built with.
        main.handlers.clear();
        scrollBar.reset();
        pane.reset();
        jobs.reset();
        g_hwndMain = nullptr;
        window.reset();
        DropRenderTarget();
    }

    // Adds `count` finished jobs named job0.mp4, job1.mp4, ... and tells the scroll bar.
    void AddFinishedJobs(int count)
    {
        for (int i = 0; i < count; ++i) {
            jobs->Add("/movies/job" + std::to_string(i) + ".mp4", 1000, false);
        }
        // In these tests a progress of 1000 that has not failed is a completed job.
        ASSERT_TRUE(scrollBar->HandleMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0));
    }

    int Settle()
    {
        const int before = main.paints;
        // Posted events are sent first, so repaints queued by earlier steps are delivered before
        // processEvents runs.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return main.paints - before;
    }

    QImage Render()
    {
        QImage image = widgettest::BlankImage(651, 381);
        QPainter painter(&image);
        pane->Paint(painter);
        return image;
    }

    // Both halves are always sent, and the result is true only when the down and the up were both
    // claimed.
    bool Press(int x, int y)
    {
        const bool down = pane->HandleMessage(window.get(), WM_LBUTTONDOWN, 0, MakePointLParam(x, y));
        const bool up = pane->HandleMessage(window.get(), WM_LBUTTONUP, 0, MakePointLParam(x, y));
        return down && up;
    }

    std::string InputPathAt(uint32_t index)
    {
        const TranscodeJob* job = nullptr;
        // An empty path stands for any index GetJob rejects.
        return SUCCEEDED(jobs->List()->GetJob(index, &job)) ? job->inputPath : std::string();
    }

    // The action goes in wParam with a zero high word, and lParam is zero.
    void Scroll(uint16_t action) { SendMessage(window.get(), WM_VSCROLL, action, 0); }

    // Wheel messages carry screen coordinates, so the client point is mapped to the global one
    // first.
    LPARAM ScreenPoint(int x, int y)
    {
        const QPoint global = window->mapToGlobal(QPoint(x, y));
        return MakePointLParam(global.x(), global.y());
    }

    MainWindowStandIn main;
    std::unique_ptr<MessageWindow> window;
    std::unique_ptr<panetest::JobListWithRecords> jobs;
    std::unique_ptr<JobListPane> pane;
    std::unique_ptr<JobListScrollBar> scrollBar;
};

// Any pixel darker than the row background: text ink.
bool HasInk(const QImage& image, const QRectF& rect)
{
    for (int y = static_cast<int>(rect.top()); y < static_cast<int>(rect.bottom()); ++y) {
        for (int x = static_cast<int>(rect.left()); x < static_cast<int>(rect.right()); ++x) {
            // The threshold of 120 lies below the grey value of both backgrounds, so only text or
            // other dark drawing counts.
            if (qGray(image.pixel(x, y)) < 120) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(JobListPaneTest, RowGeometryAt96Dpi)
{
    // Row 0 starts 3 pixels below the pane top at 13, and each row is 48 tall with rows 51 apart.
    // The text sits 6 inside the row and ends at 595, leaving room for the 18-pixel button at
    // 598..616, placed 3 below the row top. For example, row 2 tops at 13 + 102 = 115.
    for (uint32_t row = 0; row < JobListPane::kRowCount; ++row) {
        SCOPED_TRACE(row);
        const float top = 13.0f + 51.0f * static_cast<float>(row);
        EXPECT_EQ(pane->RowRect(row), QRectF(QPointF(324, top), QPointF(619, top + 48)));
        EXPECT_EQ(pane->TextRect(row), QRectF(QPointF(330, top + 6), QPointF(595, top + 42)));
        const RoundButton& button = pane->RowButton(row);
        EXPECT_EQ(button.Rect(), QRectF(598, top + 3, 18, 18));
        EXPECT_EQ(button.ImageSize(), 14.0f);
        EXPECT_EQ(button.ImageId(), 156);
        EXPECT_TRUE(button.IsEnabled());
    }
}

TEST_F(JobListPaneTest, EmptyListSaysWhatThePaneIsForWithoutAScrollBar)
{
    const QImage image = Render();
    // The pane's corners 321,10 and 621,370 are among these points, so the whole empty pane is
    // grey.
    for (const QPoint& p : {QPoint(321, 10), QPoint(326, 15), QPoint(612, 25), QPoint(450, 200), QPoint(621, 370)}) {
        EXPECT_EQ(widgettest::At(image, p.x(), p.y()), kPaneGrey) << p.x() << "," << p.y();
    }
    // The heading and its lines at the top, nothing further down.
    EXPECT_TRUE(HasInk(image, QRectF(330, 20, 200, 20)));
    EXPECT_TRUE(HasInk(image, QRectF(330, 45, 250, 40)));
    EXPECT_FALSE(HasInk(image, QRectF(322, 120, 299, 250)));
    // x = 320 and x = 623 lie just outside the pane and stay white.
    EXPECT_EQ(widgettest::At(image, 320, 200), QColor(Qt::white));
    EXPECT_EQ(widgettest::At(image, 623, 200), QColor(Qt::white));
    EXPECT_FALSE(scrollBar->Control()->isVisible());
    EXPECT_EQ(pane->VisibleRowCount(), 0u);
    // 607,25 is the middle of where row 0's button would be (598 + 9, 13 + 12); with no job there
    // the press is refused.
    EXPECT_FALSE(Press(607, 25));
    // One job brings the scroll bar, greyed while everything fits.
    AddFinishedJobs(1);
    EXPECT_TRUE(scrollBar->Control()->isVisible());
    EXPECT_FALSE(scrollBar->Control()->isEnabled());
}

TEST_F(JobListPaneTest, ThreeJobsFillThreeRowsAndOnlyTheirButtonsListen)
{
    jobs->Add("/movies/holiday.mp4", 1000, false);
    jobs->Add("/movies/a very long name that cannot possibly fit in one row of the pane.mp4", 457, false);
    jobs->Add("/movies/party.mp4", 0, true);
    // Three jobs fit within the rows, so the scroll bar stays greyed.
    ASSERT_TRUE(scrollBar->HandleMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0));
    EXPECT_EQ(pane->VisibleRowCount(), 3u);
    EXPECT_FALSE(scrollBar->Control()->isEnabled());

    const QImage image = Render();
    for (uint32_t row = 0; row < JobListPane::kRowCount; ++row) {
        SCOPED_TRACE(row);
        const QRectF rect = pane->RowRect(row);
        const bool shown = row < 3;
        // Two pixels below a row's top shows the row colour when the row has a job, and the pane
        // grey otherwise.
        EXPECT_EQ(widgettest::At(image, 326, static_cast<int>(rect.top()) + 2), shown ? kRowWhite : kPaneGrey);
        EXPECT_EQ(HasInk(image, pane->TextRect(row)), shown);
        // Nothing is drawn right of the text rectangle but the button.
        const QRectF rightOfText(pane->TextRect(row).right() + 1, rect.top(), 2, rect.height());
        EXPECT_FALSE(HasInk(image, rightOfText));
    }

    // A running job's button is a stop square, the others an X.
    EXPECT_FALSE(pane->RowButton(0).ShowsStopSquare());
    // Only the middle job is running, with progress 457 and not failed, so only its button shows
    // the stop square.
    EXPECT_TRUE(pane->RowButton(1).ShowsStopSquare());
    EXPECT_FALSE(pane->RowButton(2).ShowsStopSquare());
    // The running job's progress bar: green up to 45.7% of what is left of its status line.
    const QRectF text = pane->TextRect(1);
    int green = 0;
    for (int x = static_cast<int>(text.left()); x < static_cast<int>(text.right()); ++x) {
        // The sample is taken 9 pixels below the text centre, on the status line. A pixel counts
        // as green when its green exceeds both red and blue by more than 40.
        const QColor c = widgettest::At(image, x, static_cast<int>(text.center().y()) + 9);
        green += c.green() > c.red() + 40 && c.green() > c.blue() + 40 ? 1 : 0;
    }
    EXPECT_GT(green, 30);
    // Long names lose their middle on the card; the tip has them whole.
    EXPECT_EQ(pane->ToolTipAt(400, static_cast<float>(text.center().y())),
              "/movies/a very long name that cannot possibly fit in one row of the pane.mp4\n"
              "→ /nonexistent-folder/out.mp4");

    // Rows without a job get no messages; the buttons of the others do.
    EXPECT_FALSE(pane->HandleMessage(window.get(), WM_MOUSEMOVE, 0, MakePointLParam(607, 13 + 3 * 51 + 12)));
    EXPECT_TRUE(pane->HandleMessage(window.get(), WM_MOUSEMOVE, 0, MakePointLParam(607, 13 + 2 * 51 + 12)));
    EXPECT_FALSE(pane->HandleMessage(window.get(), WM_MOUSEMOVE, 0, MakePointLParam(450, 30)));
}

TEST_F(JobListPaneTest, ADoubleClickOnACompletedCardOpensItsFolder)
{
    std::vector<std::string> opened;
    pane->SetFolderOpener([&](const std::string& folder) { opened.push_back(folder); });
    jobs->Add("/movies/done.mp4", 1000, false);
    jobs->Add("/movies/broken.mp4", 0, true);
    ASSERT_TRUE(scrollBar->HandleMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0));
    // Only WM_LBUTTONDOWN is sent, at the centre of the row's text.
    const auto pressRow = [&](uint32_t row) {
        const QPointF at = pane->TextRect(row).center();
        return pane->HandleMessage(window.get(), WM_LBUTTONDOWN, 0,
                                   MakePointLParam(static_cast<int>(at.x()), static_cast<int>(at.y())));
    };
    ASSERT_TRUE(pressRow(0));
    EXPECT_TRUE(opened.empty());
    // The second press on the same completed card opens the folder of its output path.
    ASSERT_TRUE(pressRow(0));
    EXPECT_EQ(opened, std::vector<std::string> {"/nonexistent-folder"});
    // A third press starts a new double-click; presses on two cards make none.
    ASSERT_TRUE(pressRow(0));
    ASSERT_TRUE(pressRow(1));
    ASSERT_TRUE(pressRow(0));
    EXPECT_EQ(opened.size(), 1u);
    // A failed card has no copy to show.
    ASSERT_TRUE(pressRow(1));
    ASSERT_TRUE(pressRow(1));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(JobListPaneTest, ATallerPaneHoldsMoreRowsAndPagesByThem)
{
    AddFinishedJobs(12);
    // Three rows of 51 are added, giving 514 in height. The pane now holds 10 rows, so 12 jobs
    // leave a scroll range of 0..2 with a page of 10.
    pane->SetBounds(QRectF(321, 10, 301, 361 + 3 * 51));
    scrollBar->SetGeometry(QRectF(622, 10, 20, 361 + 3 * 51));
    EXPECT_EQ(pane->RowCapacity(), 10u);
    EXPECT_EQ(pane->VisibleRowCount(), 10u);
    QScrollBar* control = scrollBar->Control();
    EXPECT_EQ(control->geometry(), QRect(622, 10, 20, 361 + 3 * 51));
    EXPECT_EQ(control->pageStep(), 10);
    EXPECT_EQ(control->maximum(), 2);
    Scroll(SB_BOTTOM);
    EXPECT_EQ(pane->FirstVisibleJob(), 2u);
    // Row 9's X removes job 11.
    const QRectF button = pane->RowButton(9).Rect();
    ASSERT_TRUE(Press(static_cast<int>(button.center().x()), static_cast<int>(button.center().y())));
    EXPECT_EQ(jobs->List()->GetJobCount(), 11u);
    // job10 stays at index 10, which shows the last job was the one removed.
    EXPECT_EQ(InputPathAt(10), "/movies/job10.mp4");
}

TEST_F(JobListPaneTest, TwelveJobsScrollFromZeroToFive)
{
    AddFinishedJobs(12);
    QScrollBar* control = scrollBar->Control();
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->minimum(), 0);
    // 12 jobs in 7 rows leave 12 - 7 = 5 as the highest top, with a page of 7 rows and a step of
    // 1.
    EXPECT_EQ(control->maximum(), 5);
    EXPECT_EQ(control->pageStep(), 7);
    EXPECT_EQ(control->singleStep(), 1);

    Scroll(SB_BOTTOM);
    EXPECT_EQ(pane->FirstVisibleJob(), 5u);
    EXPECT_EQ(control->value(), 5);
    EXPECT_EQ(pane->VisibleRowCount(), 7u);

    // Row 0 now shows job 5: its X removes that one.
    ASSERT_TRUE(Press(607, 25));
    EXPECT_EQ(jobs->List()->GetJobCount(), 11u);
    EXPECT_EQ(InputPathAt(4), "/movies/job4.mp4");
    EXPECT_EQ(InputPathAt(5), "/movies/job6.mp4");
}

TEST_F(JobListPaneTest, ShrinkingTheListBringsTheTopBackToZero)
{
    AddFinishedJobs(12);
    Scroll(SB_BOTTOM);
    ASSERT_EQ(pane->FirstVisibleJob(), 5u);
    // Jobs are removed from the front until 7 are left, all of which fit. After the change message
    // the top returns to 0 and the bar greys.
    while (jobs->List()->GetJobCount() > 7) {
        ASSERT_EQ(jobs->List()->RemoveOrCancelJob(0), S_OK);
    }
    ASSERT_TRUE(scrollBar->HandleMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0));
    EXPECT_EQ(pane->FirstVisibleJob(), 0u);
    EXPECT_EQ(pane->VisibleRowCount(), 7u);
    EXPECT_FALSE(scrollBar->Control()->isEnabled());
}

TEST_F(JobListPaneTest, ScrollActionsMoveWithinTheRange)
{
    AddFinishedJobs(12);
    struct Case {
        uint16_t action;
        uint32_t expected;
    };
    // From a top of 2, a page of 7 clamps to 0 going up and to 5 going down. Scroll packs no
    // position into wParam, and both thumb actions leave the top at 2.
    const Case cases[] = {
        {SB_LINEUP, 1}, {SB_LINEDOWN, 3}, {SB_PAGEUP, 0},        {SB_PAGEDOWN, 5},
        {SB_TOP, 0},    {SB_BOTTOM, 5},   {SB_THUMBPOSITION, 2}, {SB_THUMBTRACK, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Every case starts from a top of 2: the top first, then two line steps down.
        Scroll(SB_TOP);
        Scroll(SB_LINEDOWN);
        Scroll(SB_LINEDOWN);
        ASSERT_EQ(pane->FirstVisibleJob(), 2u);
        Scroll(c.action);
        EXPECT_EQ(pane->FirstVisibleJob(), c.expected);
        EXPECT_EQ(scrollBar->Control()->value(), static_cast<int>(c.expected));
    }
}

TEST_F(JobListPaneTest, ScrollLogsBeforeAndAfter)
{
    AddFinishedJobs(12);
    size_t before = widgettest::LogSize();
    // At the top, a line up moves by 0, and both log lines still appear with every value at 0.
    Scroll(SB_LINEUP);
    EXPECT_TRUE(widgettest::LogSince(before).ends_with(
        "OnScroll before action=0 pos=0 JobPanePos()=0\n"
        "OnScroll after  action=0 delta=0 pos=0 si.nPos=0 JobPanePos()=0\n"))
        << widgettest::LogSince(before);

    before = widgettest::LogSize();
    Scroll(SB_PAGEDOWN);
    // A page down from 0 would move 7 rows but is clamped to the maximum of 5, so the logged delta
    // is 5.
    EXPECT_EQ(widgettest::LogSince(before),
              "OnScroll before action=3 pos=0 JobPanePos()=0\n"
              "OnScroll after  action=3 delta=5 pos=0 si.nPos=5 JobPanePos()=5\n");

    before = widgettest::LogSize();
    // SB_ENDSCROLL writes nothing to the log.
    Scroll(SB_ENDSCROLL);
    EXPECT_EQ(widgettest::LogSince(before), "");
}

TEST_F(JobListPaneTest, WheelOverThePaneScrollsOneRowAndRepaints)
{
    AddFinishedJobs(12);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Settle();

    // The wheel delta goes in the high word: -120 is one notch down, 240 is two notches up.
    const WPARAM down = static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16;
    const WPARAM upTwice = static_cast<WPARAM>(240) << 16;
    // The scroll bar's own repaint may paint the window at once, or later.
    main.painted = QRegion();
    EXPECT_TRUE(scrollBar->HandleMessage(window.get(), WM_MOUSEWHEEL, down, ScreenPoint(450, 200)));
    // One notch moves the top from 2 to 3.
    EXPECT_EQ(pane->FirstVisibleJob(), 3u);
    Settle();
    // The whole pane must be among the repainted area, not just the scroll bar.
    EXPECT_TRUE(main.painted.contains(pane->Bounds().toRect())) << main.painted.boundingRect().x();

    EXPECT_TRUE(scrollBar->HandleMessage(window.get(), WM_MOUSEWHEEL, upTwice, ScreenPoint(321, 10)));
    // Two notches up still move only one row, from 3 to 2.
    EXPECT_EQ(pane->FirstVisibleJob(), 2u);

    // Over the preview the wheel is not the pane's.
    Settle();
    const int paintsBefore = main.paints;
    // 150,200 is left of the pane and 623,200 is over the scroll bar's column. Both are refused,
    // with no scroll and no paint.
    EXPECT_FALSE(scrollBar->HandleMessage(window.get(), WM_MOUSEWHEEL, down, ScreenPoint(150, 200)));
    EXPECT_FALSE(scrollBar->HandleMessage(window.get(), WM_MOUSEWHEEL, down, ScreenPoint(623, 200)));
    EXPECT_EQ(pane->FirstVisibleJob(), 2u);
    Settle();
    EXPECT_EQ(main.paints, paintsBefore);
}

TEST_F(JobListPaneTest, TheControlItselfScrollsThroughTheMainWindow)
{
    AddFinishedJobs(12);
    QScrollBar* control = scrollBar->Control();
    // Actions on the QScrollBar reach the pane through the main window, and the control's value
    // moves in step with the pane's top.
    control->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(pane->FirstVisibleJob(), 1u);
    EXPECT_EQ(control->value(), 1);
    control->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(pane->FirstVisibleJob(), 5u);

    // Dragging the thumb follows it row by row.
    control->setSliderDown(true);
    // While the slider is held down, each position change moves the top; letting go keeps the last
    // one.
    control->setSliderPosition(3);
    EXPECT_EQ(pane->FirstVisibleJob(), 3u);
    control->setSliderDown(false);
    EXPECT_EQ(pane->FirstVisibleJob(), 3u);
    EXPECT_EQ(control->value(), 3);
}

TEST_F(JobListPaneTest, OtherMessagesAreNotTheScrollBars)
{
    // The scroll bar claims WM_SIZE and refuses the other messages listed here.
    EXPECT_TRUE(scrollBar->HandleMessage(window.get(), WM_SIZE, 0, 0));
    EXPECT_FALSE(scrollBar->HandleMessage(window.get(), WM_PAINT, 0, 0));
    EXPECT_FALSE(scrollBar->HandleMessage(window.get(), WM_MOUSEMOVE, 0, 0));
    EXPECT_FALSE(scrollBar->HandleMessage(window.get(), MSG_TRANSCODE_PROGRESS, 0, 0));
}

} // namespace
