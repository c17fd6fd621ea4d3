
/*
 * Tests the deferred listener mechanism. EventSource::Notify does not call listeners directly. It
 * posts one WM_RUN_CALLBACK per listener to the window in g_hwndMain. On the window's thread,
 * CallbackRunner hands the message's lParam to RunWindowCallback. The fixture builds that window
 * around the runner before each test and clears g_hwndMain afterwards.
 */
#include "platform/window/EventSource.h"
#include "platform/window/MessageWindow.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::PumpEventsFor;
using testsupport::PumpEventsUntil;

// An empty subclass gives the tests sources of their own.
class TestSource : public EventSource {};

// The main window's part in the mechanism: run and free posted callbacks.
class CallbackRunner : public WindowMessageHandler {
public:
    // Other messages return 0 untouched. delivered counts callback messages, so tests can check
    // one message per listener call.
    LRESULT OnWindowMessage(HWND, const WindowMessage& message) override
    {
        if (message.msg != WM_RUN_CALLBACK) {
            return 0;
        }
        ++delivered;
        return RunWindowCallback(message.lParam);
    }
    int delivered = 0;
};

class EventSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Application();
        window_ = std::make_unique<MessageWindow>(&runner_);
        // Notify posts to whatever g_hwndMain holds, so the window must exist before any source
        // notifies.
        g_hwndMain = window_.get();
    }
    // Cleared here because window_ is destroyed after TearDown, which would leave the global
    // dangling.
    void TearDown() override { g_hwndMain = nullptr; }

    WindowCallback Record(std::string name)
    {
        return [this, name] {
            trace_.push_back(name);
            // The flag is ANDed, so a single callback run on another thread leaves it false for
            // good.
            onWindowThread_ = onWindowThread_ && QThread::currentThread() == window_->thread();
        };
    }

    CallbackRunner runner_;
    std::unique_ptr<MessageWindow> window_;
    std::vector<std::string> trace_;
    bool onWindowThread_ = true;
};

TEST_F(EventSourceTest, ListenersRunLaterInRegistrationOrderOncePerNotify)
{
    TestSource source;
    source.AddListener(PlayerLoaded, Record("first"));
    source.AddListener(PlayerPaused, Record("other id"));
    source.AddListener(PlayerLoaded, Record("second"));

    source.Notify(PlayerLoaded);
    EXPECT_TRUE(trace_.empty()); // never on the notifying call
    source.Notify(PlaybackEnded); // no listener: nothing posted
    source.Notify(PlayerLoaded);

    ASSERT_TRUE(PumpEventsUntil([&] { return trace_.size() == 4; }));
    // After four calls arrive, 20 ms more pumping would catch any extra or duplicate run.
    PumpEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(trace_, (std::vector<std::string>{"first", "second", "first", "second"}));
    EXPECT_EQ(runner_.delivered, 4);
}

TEST_F(EventSourceTest, NotifyFromWorkerThreadsRunsListenersOnWindowThread)
{
    TestSource decoder;
    TestSource clock;
    decoder.AddListener(DecoderLoaded, Record("loaded"));
    clock.AddListener(PlaybackEnded, Record("ended"));
    std::thread decodeThread([&] {
        for (int i = 0; i < 50; ++i) {
            decoder.Notify(DecoderLoaded);
        }
    });
    std::thread audioThread([&] {
        for (int i = 0; i < 50; ++i) {
            clock.Notify(PlaybackEnded);
        }
    });
    // Registration while others notify is safe too.
    decoder.AddListener(DecoderFailed, Record("failed"));
    decodeThread.join();
    audioThread.join();
    // The 100 expected runs are 50 "loaded" and 50 "ended"; "failed" is registered but never
    // notified, so any run of it would push the count past 100.
    ASSERT_TRUE(PumpEventsUntil([&] { return trace_.size() == 100; }));
    EXPECT_TRUE(onWindowThread_);
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "loaded"), 50);
}

TEST_F(EventSourceTest, ListenerThatNotifiesAnotherSourceGetsItsCallbackLater)
{
    TestSource decoder;
    TestSource player;
    decoder.AddListener(DecoderFailed, [&] {
        trace_.push_back("decoder failed");
        // This call only posts, so the listener finishes with "shut down" before "player failed"
        // runs.
        player.Notify(PlayerFailed);
        trace_.push_back("shut down");
    });
    player.AddListener(PlayerFailed, Record("player failed"));
    decoder.Notify(DecoderFailed);
    ASSERT_TRUE(PumpEventsUntil([&] { return trace_.size() == 3; }));
    EXPECT_EQ(trace_, (std::vector<std::string>{"decoder failed", "shut down", "player failed"}));
}

TEST_F(EventSourceTest, CallbacksRunWhileAModalDialogWaits)
{
    TestSource player;
    QDialog dialog(window_.get());
    bool ranInsideDialog = false;
    player.AddListener(PlayerPaused, [&] {
        ranInsideDialog = QApplication::activeModalWidget() == &dialog;
        dialog.accept();
    });
    QTimer::singleShot(0, &dialog, [&] { player.Notify(PlayerPaused); });
    QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); }); // a hang shows as a failure
    // exec runs a nested loop; the callback must be delivered inside it and accept the dialog.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(ranInsideDialog);
}

TEST_F(EventSourceTest, AfterTheWindowIsDestroyedCallbacksAreLostWithoutLeaking)
{
    TestSource player;
    auto token = std::make_shared<int>(0);
    int runs = 0;
    player.AddListener(PlayerPlaying, [token, &runs] { ++runs; });
    // The listener table holds one copy of token and the test holds the other.
    ASSERT_EQ(token.use_count(), 2);

    player.Notify(PlayerPlaying); // queued, then dropped with the window
    // The queued callback holds a third copy until it runs or is freed.
    EXPECT_EQ(token.use_count(), 3);
    // Destroying the window drops the queued message, and its copy of token is released with it.
    ASSERT_TRUE(DestroyWindow(window_.get()));
    EXPECT_EQ(token.use_count(), 2);

    player.Notify(PlayerPlaying); // the post fails
    // The post also fails from a thread other than the window's, with nothing left behind.
    std::thread worker([&] { player.Notify(PlayerPlaying); });
    worker.join();
    PumpEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(token.use_count(), 2); // only the listener table's own copy
}

} // namespace
