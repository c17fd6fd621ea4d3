/*
 * Tests the main window frame: its central client starts at the requested size, follows the frame
 * and never shrinks below its minimum; the menu bar lists every command with its shortcut in the
 * order of a command table that extra rows can be slotted into; keys and menu mnemonics typed
 * through the desktop driver reach the command callback; closing goes to a callback while the
 * frame stays; and the about box shows its labels and returns OK or cancel. Each fixture test gets
 * a fresh frame whose callbacks record into fields that the tests poll while pumping events.
 */
#include "app/AboutBox.h"
#include "app/MainFrame.h"
#include "ui/D2DManager.h"

#include "tests/app/DesktopDriver.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using desktopdriver::PressKeys;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Application();
        // The client is handed over by raw pointer and never deleted here.
        auto* client = new QWidget;
        // The first size is the client's minimum and the second its starting size, as the first
        // test checks: 800×500 at start, never below 651×381. The three callbacks receive command
        // ids, closes and moves, in that order.
        frame = std::make_unique<MainFrame>(client, QSize(651, 381), QSize(800, 500),
                                            MainFrame::Callbacks {
                                                [this](uint16_t id) { commands.push_back(id); },
                                                [this] { ++closes; },
                                                [this] { ++moves; },
                                            });
        frame->show();
        // Keys typed with the desktop driver go to the focused window, so the frame must hold
        // focus on a real display.
        if (desktopdriver::OnRealDisplay()) {
            ASSERT_TRUE(desktopdriver::FocusWindow("Pivora"));
        }
    }

    // Filled by the callbacks and read by the tests.
    std::unique_ptr<MainFrame> frame;
    std::vector<uint16_t> commands;
    int closes = 0;
    int moves = 0;
};

TEST_F(MainFrameTest, ClientStartsAtItsSizeFollowsTheFrameAndKeepsItsMinimum)
{
    QWidget* client = frame->centralWidget();
    EXPECT_EQ(client->size(), QSize(800, 500));
    // The client starts below the menu bar.
    EXPECT_GE(client->y(), frame->menuBar()->height());

    // The frame's height includes the space above the client, so adding client->y() asks for a
    // client exactly 700 high; with a menu bar 30 high the frame is 730.
    frame->resize(1000, 700 + client->y());
    // Resizing takes effect through the event loop, so the new size is polled for.
    ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return client->size() == QSize(1000, 700); },
                                             std::chrono::seconds(5)))
        << client->width() << "x" << client->height();
    // Far below the minimum: the client must stay at 651×381.
    frame->resize(200, 100);
    ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return client->size() == QSize(651, 381); },
                                             std::chrono::seconds(5)))
        << client->width() << "x" << client->height();
}

// Menu titles and entries as the menu bar shows them; "-" for a separator.
std::vector<std::string> MenuTexts(const MainFrame& frame)
{
    // Each menu title is followed by ":" and each entry gives its text, a space and its shortcut,
    // so an entry without a key ends in a space.
    std::vector<std::string> texts;
    for (QAction* entry : frame.menuBar()->actions()) {
        texts.push_back(entry->text().toStdString() + ":");
        for (QAction* action : entry->menu()->actions()) {
            texts.push_back(action->isSeparator()
                                ? "-"
                                : action->text().toStdString() + " " +
                                      action->shortcut().toString(QKeySequence::PortableText).toStdString());
        }
    }
    return texts;
}

TEST_F(MainFrameTest, MenusHoldEveryCommandWithItsKey)
{
    // Order counts: the comparison is against the whole list, including separators and the
    // trailing space of "E&xit ".
    const std::vector<std::string> expected = {
        "&File:",  "&Open… Ctrl+O",         "&Save… Ctrl+S",        "&Quick save Ctrl+Shift+S",
        "Save &all remaining with this turn Ctrl+Shift+A", "-", "E&xit ",
        "&Movie:", "&Play/Pause Space",     "Turn &clockwise Right", "Turn &anti-clockwise Left", "-",
        "&Full screen F11",
        "&Go:", "&Next movie PgDown", "&Previous movie PgUp", "-", "&Forward 5 seconds Ctrl+Right",
        "&Back 5 seconds Ctrl+Left", "To the &start Home", "To the &end End",
        "&Help:",  "&Keyboard shortcuts F1", "&About Pivora Alt+/",
    };
    EXPECT_EQ(MenuTexts(*frame), expected);
}

TEST_F(MainFrameTest, AnotherTableRowOrMenuSlotsIn)
{
    constexpr uint16_t kQuickSave = 40001;
    constexpr uint16_t kNext = 40002;
    std::vector<MenuCommand> commands = MainMenuCommands();
    // Inserting at position 2 makes this the third row; the check below expects it as the File
    // menu's third entry, so it relies on the first two rows being File rows.
    commands.insert(commands.begin() + 2, {"&File", "&Quick save", kQuickSave, {}});
    // Inserted before the last two rows under an existing title: the titles below stay four, so
    // the row joins the Go menu rather than opening a new one.
    commands.insert(commands.end() - 2, {"&Go", "&Next movie", kNext, {QKeySequence(Qt::Key_PageDown)}});
    std::vector<uint16_t> ran;
    MainFrame extended(new QWidget, QSize(651, 381), QSize(651, 381),
                       MainFrame::Callbacks {[&](uint16_t id) { ran.push_back(id); }, [] {}, [] {}}, commands);
    std::vector<std::string> titles;
    for (QAction* entry : extended.menuBar()->actions()) {
        titles.push_back(entry->text().toStdString());
    }
    EXPECT_EQ(titles, (std::vector<std::string> {"&File", "&Movie", "&Go", "&Help"}));
    ASSERT_NE(extended.FindMenu("&File"), nullptr);
    EXPECT_EQ(extended.FindMenu("&File")->actions().at(2)->text(), "&Quick save");
    // Triggered in the opposite order to their ids, so the recorded order shows each action
    // carries its own id.
    extended.FindCommand(kNext)->trigger();
    extended.FindCommand(kQuickSave)->trigger();
    EXPECT_EQ(ran, (std::vector<uint16_t> {kNext, kQuickSave}));
}

TEST_F(MainFrameTest, EveryAcceleratorAndMenuItemDeliversItsCommand)
{
    // Space-separated keys are pressed one after another: "alt+f x" opens the File menu and then
    // picks its x entry.
    const struct {
        const char* keys;
        uint16_t command;
    } cases[] = {
        {"alt+slash", IDM_ABOUT},
        {"alt+question", IDM_ABOUT},
        {"ctrl+o", ID_OPEN},
        {"Left", ID_ROTATE_ANTICLOCKWISE},
        {"Right", ID_ROTATE_CLOCKWISE},
        {"ctrl+s", ID_SAVE},
        {"ctrl+shift+s", ID_QUICK_SAVE},
        {"ctrl+shift+a", ID_SAVE_ALL_REMAINING},
        {"Next", ID_NEXT_MOVIE},
        {"Prior", ID_PREVIOUS_MOVIE},
        {"alt+g p", ID_PREVIOUS_MOVIE},
        {"space", ID_PLAY_PAUSE},
        {"F11", ID_FULL_SCREEN},
        {"ctrl+Right", ID_JUMP_FORWARD},
        {"ctrl+Left", ID_JUMP_BACK},
        {"Home", ID_JUMP_START},
        {"End", ID_JUMP_END},
        {"F1", IDM_SHORTCUTS},
        {"alt+f x", IDM_EXIT},
        {"alt+f o", ID_OPEN},
        {"alt+m c", ID_ROTATE_CLOCKWISE},
        {"alt+h a", IDM_ABOUT},
        {"alt+h k", IDM_SHORTCUTS},
    };
    for (const auto& c : cases) {
        // Cleared so each case sees only its own key's commands, and exactly one of them.
        commands.clear();
        ASSERT_TRUE(PressKeys("Pivora", c.keys));
        ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return !commands.empty(); },
                                             std::chrono::seconds(5)))
            << c.keys;
        EXPECT_EQ(commands, std::vector<uint16_t> {c.command}) << c.keys;
    }

    // A disabled command ignores its key.
    frame->SetCommandEnabled(ID_SAVE, false);
    commands.clear();
    // Space follows ctrl+s as a marker: once its command arrives, ctrl+s has had its chance, so a
    // lone play/pause shows the disabled save stayed silent.
    ASSERT_TRUE(PressKeys("Pivora", "ctrl+s space"));
    ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return !commands.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(commands, std::vector<uint16_t> {ID_PLAY_PAUSE});
}

TEST_F(MainFrameTest, ClosingIsHandedOnAndTheFrameStays)
{
    // Closing is only reported to the callback; the frame itself stays visible.
    frame->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(frame->isVisible());
    // Showing and focusing may already have counted moves, so only an increase is looked for.
    const int before = moves;
    frame->move(frame->pos() + QPoint(20, 10));
    ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return moves > before; }, std::chrono::seconds(5)));
}

TEST(AboutBoxTest, ShowsIconNameAndTwoLinesAndClosesWithOkOrEscape)
{
    testsupport::Application();
    // Start-up makes the program's pictures available.
    CreateSharedDrawingResources();
    QWidget owner;
    owner.show();
    AboutBox box(&owner);
    EXPECT_EQ(box.windowTitle(), "About Pivora");
    const auto* icon = box.findChild<QLabel*>("icon161");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    QStringList texts;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    EXPECT_TRUE(texts.contains("Pivora 2.0.1"));
    // The icon's label is expected to carry a picture rather than text, so three texts remain: the
    // name and two lines.
    EXPECT_EQ(texts.size(), 3);
    EXPECT_NE(box.findChild<QLabel*>("1008"), nullptr);

    const struct {
        const char* key;
        int result;
    } cases[] = {{"Return", AboutBox::kOk}, {"Escape", AboutBox::kCancel}};
    for (const auto& c : cases) {
        // Run() blocks this thread in its own loop, so the key is sent from another thread once
        // the box has focus; joined after Run() returns.
        std::thread input([&] {
            testsupport::RunCommand(desktopdriver::FocusCommand("About Pivora") + " && xdotool key " + c.key);
        });
        EXPECT_EQ(box.Run(), c.result) << c.key;
        input.join();
    }
}

} // namespace
