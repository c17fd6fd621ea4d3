// The drawn controls as the keyboard and assistive technology reach them, on
// a window of their own: Tab order, Return, the focus ring, the accessible
// objects and what they are told.

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "ui/D2DManager.h"
#include "ui/DrawnControls.h"
#include "ui/JobListControl.h"
#include "ui/JobListPane.h"
#include "ui/JobListScrollBar.h"
#include "ui/RoundButton.h"
#include "ui/RoundButtonControl.h"

#include "tests/support/EventLoop.h"
#include "tests/ui/PaneTestJobs.h"
#include "tests/ui/WidgetTestSupport.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Hands every message to the controls, as the main window does.
class Forwarder : public WindowMessageHandler {
public:
    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override
    {
        for (EventHandler* handler : handlers) {
            if (handler->HandleMessage(hwnd, message.msg, message.wParam, message.lParam)) {
                return 0;
            }
        }
        return 0;
    }
    std::vector<EventHandler*> handlers;
};

const QColor kRing(0, 84, 166);

class DrawnControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The one application: the event pumping below makes it on first use.
        testsupport::Application();
        SetDesktopDpi(96.0f, 96.0f);
        ASSERT_EQ(EnsureRenderTarget(), S_OK);
        window = std::make_unique<MessageWindow>(&main);
        window->resize(651, 381);
        g_hwndMain = window.get();
        controls = std::make_unique<DrawnControls>(window.get());
        for (int i = 0; i < 3; ++i) {
            buttons.push_back(std::make_unique<RoundButton>(window.get(), 15.0f + 60.0f * i, 321.0f, 50.0f, 50.0f,
                                                            [this, i] { ++presses[i]; }, 32.0f, i != 1, 153));
            controls->Add(std::make_unique<RoundButtonControl>(buttons.back().get(), [this, i] {
                return QString("Button %1%2").arg(i).arg(suffix);
            }));
        }
        jobs = std::make_unique<panetest::JobListWithRecords>();
        jobs->Add("/movies/a.mp4", 1000, false);
        jobs->Add("/movies/b.mp4", 0, true);
        pane = std::make_unique<JobListPane>(window.get(), 321.0f, 10.0f, 301.0f, 361.0f, jobs->List());
        scrollBar = std::make_unique<JobListScrollBar>(window.get(), pane.get(), 622.0f, 10.0f, 20.0f, 361.0f);
        controls->Add(std::make_unique<JobListControl>(pane.get(), scrollBar.get(), jobs->List()));
        main.handlers = {controls.get(), pane.get(), scrollBar.get()};
        window->show();
        window->activateWindow();
        ASSERT_TRUE(testsupport::PumpEventsUntil([this] { return window->hasFocus(); }));
    }
    void TearDown() override
    {
        main.handlers.clear();
        controls.reset();
        scrollBar.reset();
        pane.reset();
        jobs.reset();
        buttons.clear();
        g_hwndMain = nullptr;
        window.reset();
        DropRenderTarget();
    }

    // Sends the key to the window as the keyboard does; true when something took it.
    bool Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        const bool taken = QApplication::sendEvent(window.get(), &event) && event.isAccepted();
        testsupport::PumpEventsFor(std::chrono::milliseconds(10));
        return taken;
    }

    QString FocusedName() const
    {
        return controls->ShownFocus() != nullptr ? controls->ShownFocus()->Name() : QString();
    }

    QImage Painted()
    {
        QImage image = widgettest::BlankImage(window->width(), window->height());
        QPainter painter(&image);
        controls->Paint(painter);
        return image;
    }

    Forwarder main;
    std::unique_ptr<MessageWindow> window;
    std::unique_ptr<DrawnControls> controls;
    std::vector<std::unique_ptr<RoundButton>> buttons;
    std::unique_ptr<panetest::JobListWithRecords> jobs;
    std::unique_ptr<JobListPane> pane;
    std::unique_ptr<JobListScrollBar> scrollBar;
    int presses[3] = {0, 0, 0};
    QString suffix;
};

TEST_F(DrawnControlsTest, TabWalksWhatCanBePressedAndReturnPressesIt)
{
    // Nothing is focused until Tab; Return then goes on to the window's other keys.
    EXPECT_FALSE(Press(Qt::Key_Return));

    // The disabled button is passed over; the rows follow the buttons; the end wraps round.
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Press(Qt::Key_Tab));
        order << FocusedName();
    }
    EXPECT_EQ(order, QStringList({"Button 0", "Button 2", "File: a.mp4, Status: Complete",
                                  "File: b.mp4, Status: Failed", "Button 0"}));
    EXPECT_TRUE(Press(Qt::Key_Backtab));
    EXPECT_EQ(FocusedName(), "File: b.mp4, Status: Failed");
    EXPECT_TRUE(Press(Qt::Key_Tab, Qt::ShiftModifier));
    EXPECT_EQ(FocusedName(), "File: a.mp4, Status: Complete");

    // Return and the keypad's Enter press the focused button, as a click would.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusedName(), "Button 0");
    EXPECT_TRUE(Press(Qt::Key_Return));
    EXPECT_TRUE(Press(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(presses[0], 2);
    // A button enabled later joins the order.
    buttons[1]->SetEnabled(true);
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), "Button 1");
    Press(Qt::Key_Return);
    EXPECT_EQ(presses[1], 1);

    // Return on a row is its button: the job goes, and the focus with it.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusedName(), "File: a.mp4, Status: Complete");
    EXPECT_TRUE(Press(Qt::Key_Return));
    ASSERT_EQ(pane->JobCount(), 1u);
    // As the job list tells the main window.
    SendMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0);
    testsupport::PumpEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(controls->ShownFocus(), nullptr);
    Press(Qt::Key_Backtab);
    EXPECT_EQ(FocusedName(), "File: b.mp4, Status: Failed");
    // Ctrl+Tab is not the focus's.
    EXPECT_FALSE(Press(Qt::Key_Tab, Qt::ControlModifier));
}

TEST_F(DrawnControlsTest, TheRingSurroundsTheFocusedControlAtTheDesktopsScale)
{
    struct Case {
        float dpi;
        int lineWidth; // pixels: two device-independent units
    };
    for (const Case c : {Case{96.0f, 2}, Case{144.0f, 3}, Case{192.0f, 4}}) {
        SCOPED_TRACE(c.dpi);
        SetDesktopDpi(c.dpi, c.dpi);
        const auto ringPixels = [](const QImage& image, int y, int fromX, int toX) {
            int count = 0;
            for (int x = fromX; x < toX; ++x) {
                count += widgettest::At(image, x, y) == kRing ? 1 : 0;
            }
            return count;
        };
        // Across the left edge of button 0 (15..65) at its middle, and of button 2.
        EXPECT_EQ(ringPixels(Painted(), 346, 0, 15), 0);
        Press(Qt::Key_Tab);
        ASSERT_EQ(FocusedName(), "Button 0");
        const QImage image = Painted();
        EXPECT_EQ(ringPixels(image, 346, 0, 15), c.lineWidth);
        EXPECT_EQ(ringPixels(image, 346, 100, 135), 0);
        // Outside the button, with a gap of the same two units.
        EXPECT_EQ(widgettest::At(image, 14, 346), QColor(Qt::white));
        // The window without the keyboard focus shows no ring.
        window->clearFocus();
        EXPECT_EQ(ringPixels(Painted(), 346, 0, 15), 0);
        window->setFocus();
        ASSERT_TRUE(testsupport::PumpEventsUntil([this] { return window->hasFocus(); }));
        // Back to the last row, so that the next Tab comes round to button 0 again.
        Press(Qt::Key_Backtab);
    }
}

TEST_F(DrawnControlsTest, AssistiveTechnologyReadsTheControlsAndFollowsThem)
{
    QAccessibleInterface* windowObject = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(windowObject, nullptr);
    const int widgets = windowObject->childCount() - 4;
    QAccessibleInterface* first = windowObject->child(widgets);
    QAccessibleInterface* disabled = windowObject->child(widgets + 1);
    QAccessibleInterface* list = windowObject->child(widgets + 3);
    ASSERT_TRUE(first != nullptr && disabled != nullptr && list != nullptr);
    QAccessibleInterface* last = windowObject->child(widgets + 2);
    EXPECT_EQ(first->role(), QAccessible::PushButton);
    EXPECT_EQ(first->text(QAccessible::Name), "Button 0");
    EXPECT_EQ(windowObject->indexOfChild(disabled), widgets + 1);
    EXPECT_EQ(disabled->parent(), windowObject);
    EXPECT_TRUE(disabled->state().disabled);
    EXPECT_FALSE(first->state().disabled);
    EXPECT_EQ(disabled->actionInterface()->actionNames(), QStringList());
    EXPECT_EQ(first->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_EQ(first->rect().topLeft(), window->mapToGlobal(QPoint(15, 321)));

    ASSERT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* row = list->child(1);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), "File: b.mp4, Status: Failed");
    EXPECT_EQ(list->indexOfChild(row), 1);
    EXPECT_EQ(row->actionInterface()->localizedActionDescription(QAccessibleActionInterface::pressAction()),
              "Remove from the list");

    // The focus, a state and a name as they are now. (What the bridge is told
    // of them is seen through the accessibility bus, in the window's test.)
    Press(Qt::Key_Tab);
    EXPECT_TRUE(first->state().focused);
    EXPECT_EQ(windowObject->focusChild(), first);
    buttons[1]->SetEnabled(true);
    suffix = " again";
    EXPECT_FALSE(disabled->state().disabled);
    EXPECT_EQ(last->text(QAccessible::Name), "Button 2 again");

    // A press from assistive technology runs after the call that asked for it.
    disabled->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses[1], 0);
    ASSERT_TRUE(testsupport::PumpEventsUntil([this] { return presses[1] == 1; }));

    // A row that goes leaves its object invalid, never dangling; a new job gets a row.
    const QAccessible::Id rowId = QAccessible::uniqueId(row);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(testsupport::PumpEventsUntil([this] { return pane->JobCount() == 1; }));
    SendMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0);
    ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return list->childCount() == 1; }));
    EXPECT_EQ(QAccessible::accessibleInterface(rowId), nullptr);
    jobs->Add("/movies/c.mp4", 1000, false);
    SendMessage(window.get(), MSG_JOB_LIST_CHANGED, 0, 0);
    ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return list->childCount() == 2; }));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "File: c.mp4, Status: Complete");
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "File: a.mp4, Status: Complete");
}

} // namespace
