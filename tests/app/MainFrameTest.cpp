#include "app/AboutBox.h"
#include "app/MainFrame.h"
#include "ui/D2DManager.h"

#include "tests/app/DesktopDriver.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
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
        auto* client = new QWidget;
        frame = std::make_unique<MainFrame>(client, QSize(651, 381),
                                            MainFrame::Callbacks {
                                                [this](uint16_t id) { commands.push_back(id); },
                                                [this] { ++closes; },
                                                [this] { ++moves; },
                                            });
        frame->show();
        if (desktopdriver::OnRealDisplay()) {
            ASSERT_TRUE(desktopdriver::FocusWindow("Pivora"));
        }
    }

    std::unique_ptr<MainFrame> frame;
    std::vector<uint16_t> commands;
    int closes = 0;
    int moves = 0;
};

TEST_F(MainFrameTest, ClientKeepsItsFixedSizeAndTheFrameCannotBeResized)
{
    EXPECT_EQ(frame->centralWidget()->size(), QSize(651, 381));
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    frame->resize(900, 700);
    testsupport::PumpEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(frame->centralWidget()->size(), QSize(651, 381));
    // The client starts below the menu bar.
    EXPECT_GE(frame->centralWidget()->y(), frame->menuBar()->height());
}

TEST_F(MainFrameTest, EveryAcceleratorAndMenuItemDeliversItsCommand)
{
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
        {"space", ID_PLAY_PAUSE},
        {"alt+f x", IDM_EXIT},
        {"alt+h a", IDM_ABOUT},
    };
    for (const auto& c : cases) {
        commands.clear();
        ASSERT_TRUE(PressKeys("Pivora", c.keys));
        ASSERT_TRUE(testsupport::PumpEventsUntil([&] { return !commands.empty(); },
                                             std::chrono::seconds(5)))
            << c.keys;
        EXPECT_EQ(commands, std::vector<uint16_t> {c.command}) << c.keys;
    }
}

TEST_F(MainFrameTest, ClosingIsHandedOnAndTheFrameStays)
{
    frame->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(frame->isVisible());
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
    EXPECT_EQ(texts.size(), 3);
    EXPECT_NE(box.findChild<QLabel*>("1008"), nullptr);

    const struct {
        const char* key;
        int result;
    } cases[] = {{"Return", AboutBox::kOk}, {"Escape", AboutBox::kCancel}};
    for (const auto& c : cases) {
        std::thread input([&] {
            testsupport::RunCommand(desktopdriver::FocusCommand("About Pivora") + " && xdotool key " + c.key);
        });
        EXPECT_EQ(box.Run(), c.result) << c.key;
        input.join();
    }
}

} // namespace
