/*
 * Tests MessageWindow, a Qt widget that delivers posted and sent messages, and the Qt input, paint
 * and geometry events it turns into messages, to a WindowMessageHandler. A Recorder handler logs
 * each message with whether it ran on the window's thread, and can answer through a reaction the
 * test supplies. The fixture shows the window, lets its start-up events pass, and then clears the
 * log, so each test sees only the messages it causes. The tests cover cross-thread post order,
 * delivery inside modal loops, ownership of callback payloads when the window ends, close
 * handling, return values of sends, and how mouse, wheel, drop, paint, move and resize events
 * become messages.
 */
#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"

#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <memory>
#include <thread>
#include <vector>

namespace {

using testsupport::PumpEventsFor;
using testsupport::PumpEventsUntil;

// A private message id, distinct from the system messages the tests look for.
constexpr UINT kTestMessage = WM_USER + 100;

// A copy of the message, plus whether the handler ran on the thread that owns the window object.
struct Received {
    WindowMessage message;
    bool onWindowThread;
};

// Records every message; `react` may handle some of them.
class Recorder : public WindowMessageHandler {
public:
    // Logs before reacting, so a message whose reaction enters a nested loop is recorded ahead of
    // the ones that loop delivers. Returns the reaction's result, or 0 when no reaction is set.
    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override
    {
        received.push_back({message, QThread::currentThread() == hwnd->thread()});
        return react ? react(hwnd, message) : 0;
    }
    // Copies the logged messages with one id, in arrival order.
    std::vector<WindowMessage> Messages(UINT msg) const
    {
        std::vector<WindowMessage> found;
        for (const Received& r : received) {
            if (r.message.msg == msg) {
                found.push_back(r.message);
            }
        }
        return found;
    }

    std::vector<Received> received;
    std::function<LRESULT(HWND, const WindowMessage&)> react;
};

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is shown at a fixed place and events are pumped for 20 ms so the messages
        // that showing produces are delivered. They are then cleared from the log.
        testsupport::Application();
        window_ = std::make_unique<MessageWindow>(&recorder_);
        window_->setGeometry(100, 50, 320, 200);
        window_->show();
        PumpEventsFor(std::chrono::milliseconds(20));
        recorder_.received.clear();
    }

    // Declared before window_, so it is destroyed after the window, which still refers to it as
    // its handler while being torn down.
    Recorder recorder_;
    std::unique_ptr<MessageWindow> window_;
};

TEST_F(MessageWindowTest, PostsFromSeveralThreadsArriveInPostingOrderOnWindowThread)
{
    constexpr int kThreads = 3;
    constexpr int kPerThread = 300;
    std::vector<std::thread> threads;
    // Each thread sends wParam = its index and lParam = a running count from 0 to 299, so each
    // message names its sender and its place.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                EXPECT_TRUE(PostMessage(window_.get(), kTestMessage, static_cast<WPARAM>(t), i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Waits until all 3 * 300 = 900 posts have arrived.
    ASSERT_TRUE(PumpEventsUntil([&] { return recorder_.Messages(kTestMessage).size() == kThreads * kPerThread; }));

    // next holds the expected count for each sender. A message out of order within one thread, or
    // a duplicate, fails; interleaving between threads is allowed. Every logged message must also
    // be a test message, so nothing else slipped in.
    std::vector<LPARAM> next(kThreads, 0);
    for (const Received& r : recorder_.received) {
        ASSERT_EQ(r.message.msg, kTestMessage);
        EXPECT_TRUE(r.onWindowThread);
        EXPECT_EQ(r.message.lParam, next[r.message.wParam]++);
    }
}

// A handler that waits in a modal loop still sees the later posted messages,
// in order, from inside that loop.
class NestedLoopTest : public MessageWindowTest, public ::testing::WithParamInterface<bool> {};

// GetParam picks a QMessageBox or a plain QDialog as the modal loop.
TEST_P(NestedLoopTest, PostedMessagesArriveInsideModalLoop)
{
    const bool messageBox = GetParam();
    QDialog* modal = nullptr;
    std::vector<std::string> trace;
    recorder_.react = [&](HWND hwnd, const WindowMessage& message) -> LRESULT {
        // wParam 0, 1 and 2 become the names A, B and C.
        const std::string name(1, static_cast<char>('A' + message.wParam));
        trace.push_back(name + (modal != nullptr ? " in modal" : ""));
        if (message.wParam == 0) {
            std::unique_ptr<QDialog> dialog;
            if (messageBox) {
                dialog = std::make_unique<QMessageBox>(QMessageBox::Warning, "Confirm exit", "Sure?",
                                                       QMessageBox::Yes | QMessageBox::No, hwnd);
            } else {
                dialog = std::make_unique<QDialog>(hwnd);
            }
            // modal is set only while exec runs. This lets the trace mark the messages that arrive
            // inside the loop, and lets C close the dialog through it.
            modal = dialog.get();
            dialog->exec();
            modal = nullptr;
            trace.push_back("A done");
        } else if (message.wParam == 2) {
            // C ends the dialog, so exec returns in A's handler and "A done" is logged last of the
            // four.
            modal->done(0);
        }
        return 0;
    };
    // All three are posted before any event pumping, so B and C are already queued when A opens
    // its loop.
    for (WPARAM i = 0; i < 3; ++i) {
        ASSERT_TRUE(PostMessage(window_.get(), kTestMessage, i, 0));
    }
    ASSERT_TRUE(PumpEventsUntil([&] { return trace.size() == 4; }));
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "B in modal", "C in modal", "A done"}));
}

// Runs the nested-loop test once with a plain dialog and once with a message box.
INSTANTIATE_TEST_SUITE_P(DialogAndMessageBox, NestedLoopTest, ::testing::Bool());

// Counts the live copies of a callable through a shared token.
WindowCallback* CountedCallback(const std::shared_ptr<int>& token, int* runs)
{
    // Each callable holds a copy of token, so token.use_count() minus one is the number of
    // callables still alive. The raw pointer passes to whoever receives the post.
    return new WindowCallback([token, runs] { ++*runs; });
}

TEST_F(MessageWindowTest, RunCallbackMessageRunsAndFreesTheCallable)
{
    recorder_.react = [](HWND, const WindowMessage& message) -> LRESULT {
        // RunWindowCallback runs the callable carried in lParam and frees it.
        return message.msg == WM_RUN_CALLBACK ? RunWindowCallback(message.lParam) : 0;
    };
    auto token = std::make_shared<int>(0);
    int runs = 0;
    ASSERT_TRUE(PostMessage(window_.get(), WM_RUN_CALLBACK, 0, reinterpret_cast<LPARAM>(CountedCallback(token, &runs))));
    // Still 0 right after posting: the callable runs only when the event loop delivers the
    // message.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return runs == 1; }));
    // Back to the test's own reference, so the callable was freed after running.
    EXPECT_EQ(token.use_count(), 1);
}

// Ending the window either way drops what is queued for it and frees what the
// messages carry; later posts fail and leave the payload to the caller.
class EndedWindowTest : public MessageWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndedWindowTest, QueuedCallbacksAreFreedAndLaterPostsFail)
{
    // GetParam picks between deleting the widget and calling DestroyWindow on it.
    const bool deleteWidget = GetParam();
    auto token = std::make_shared<int>(0);
    int runs = 0;
    recorder_.react = [](HWND, const WindowMessage& message) -> LRESULT {
        return message.msg == WM_RUN_CALLBACK ? RunWindowCallback(message.lParam) : 0;
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PostMessage(window_.get(), WM_RUN_CALLBACK, 0,
                                reinterpret_cast<LPARAM>(CountedCallback(token, &runs))));
    }
    // The test's own reference plus the three queued callables.
    EXPECT_EQ(token.use_count(), 4);

    HWND hwnd = window_.get();
    if (deleteWidget) {
        window_.reset();
    } else {
        // DestroyWindow sends WM_DESTROY once and hides the widget, while the widget object itself
        // still exists.
        ASSERT_TRUE(DestroyWindow(hwnd));
        EXPECT_EQ(recorder_.Messages(WM_DESTROY).size(), 1u);
        EXPECT_FALSE(window_->isVisible());
    }
    // The three queued callables are freed at once, without running; the checks further down
    // confirm runs stays 0.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(IsWindow(hwnd));

    // The failed post leaves ownership with the caller, so the unique_ptr frees the callable
    // itself.
    std::unique_ptr<WindowCallback> late(CountedCallback(token, &runs));
    EXPECT_FALSE(PostMessage(hwnd, WM_RUN_CALLBACK, 0, reinterpret_cast<LPARAM>(late.get())));
    late.reset();
    // Pumping afterwards shows nothing queued for the ended window runs later.
    PumpEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(token.use_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(DestroyOrDelete, EndedWindowTest, ::testing::Bool());

TEST_F(MessageWindowTest, CloseAsksTheHandlerAndDefaultHandlingDestroys)
{
    bool allowClose = false;
    recorder_.react = [&](HWND hwnd, const WindowMessage& message) -> LRESULT {
        // The handler's 0 refuses the close; DefWindowProc accepts it and destroys the window.
        if (message.msg == WM_CLOSE && allowClose) {
            return DefWindowProc(hwnd, message.msg, message.wParam, message.lParam);
        }
        return 0;
    };
    window_->close();
    EXPECT_EQ(recorder_.Messages(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(IsWindow(window_.get()));
    EXPECT_TRUE(recorder_.Messages(WM_DESTROY).empty());

    allowClose = true;
    window_->close();
    EXPECT_EQ(recorder_.Messages(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(IsWindow(window_.get()));
    // A send to a destroyed window returns 0 and never reaches the handler.
    EXPECT_EQ(SendMessage(window_.get(), kTestMessage, 0, 0), 0);
    EXPECT_EQ(recorder_.Messages(kTestMessage).size(), 0u);
}

TEST_F(MessageWindowTest, SendMessageAndCommandReturnTheHandlersResult)
{
    recorder_.react = [](HWND, const WindowMessage& message) -> LRESULT {
        // WM_COMMAND answers 1000 plus the command id from the low word of wParam; every other
        // message answers 7.
        return message.msg == WM_COMMAND ? 1000 + LoWord(message.wParam) : 7;
    };
    EXPECT_EQ(SendMessage(window_.get(), kTestMessage, 1, 2), 7);
    // SendCommand delivers WM_COMMAND carrying the id and returns the handler's result; 32776 fits
    // in the 16-bit low word.
    EXPECT_EQ(SendCommand(window_.get(), 32776), 1000 + 32776);
    ASSERT_EQ(recorder_.received.size(), 2u);
    EXPECT_EQ(recorder_.received[1].message.msg, WM_COMMAND);
}

TEST_F(MessageWindowTest, MouseInputBecomesMessagesInDevicePixels)
{
    const QPointF local(12, 34);
    const QPointF global = window_->mapToGlobal(local);
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        UINT expected; // 0: no message
        WPARAM keyState;
    };
    // wParam reports the buttons held down after the event, so a move during a left drag carries
    // MK_LBUTTON and the release carries none. A right press produces no message at all.
    const Case cases[] = {
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, WM_MOUSEMOVE, 0},
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, WM_LBUTTONDOWN, MK_LBUTTON},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, WM_MOUSEMOVE, MK_LBUTTON},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, WM_LBUTTONUP, 0},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 0, 0},
    };
    for (const Case& c : cases) {
        recorder_.received.clear();
        QMouseEvent event(c.type, local, global, c.button, c.buttons, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &event);
        if (c.expected == 0) {
            EXPECT_TRUE(recorder_.received.empty());
            continue;
        }
        ASSERT_EQ(recorder_.received.size(), 1u) << c.expected;
        const WindowMessage& m = recorder_.received[0].message;
        EXPECT_EQ(m.msg, c.expected);
        EXPECT_EQ(m.wParam, c.keyState);
        // lParam packs the window-relative position 12, 34.
        EXPECT_EQ(GetXLParam(m.lParam), 12);
        EXPECT_EQ(GetYLParam(m.lParam), 34);
    }
}

TEST_F(MessageWindowTest, WheelCarriesSignedDeltaAndScreenPosition)
{
    const QPointF local(40, 60);
    const QPointF global = window_->mapToGlobal(local);
    // A negative delta checks that the sign survives the 16-bit high word; twice WHEEL_DELTA
    // checks a value above one step.
    for (const int delta : {-WHEEL_DELTA, 2 * WHEEL_DELTA}) {
        recorder_.received.clear();
        QWheelEvent event(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window_.get(), &event);
        ASSERT_EQ(recorder_.received.size(), 1u);
        const WindowMessage& m = recorder_.received[0].message;
        EXPECT_EQ(m.msg, WM_MOUSEWHEEL);
        EXPECT_EQ(static_cast<int16_t>(HiWord(m.wParam)), delta);
        EXPECT_EQ(LoWord(m.wParam), MK_CONTROL);
        // Unlike the mouse messages, the wheel's lParam holds the screen position; ScreenToClient
        // maps it back to 40, 60.
        POINT point{GetXLParam(m.lParam), GetYLParam(m.lParam)};
        EXPECT_EQ(point.x, static_cast<int>(global.x()));
        ASSERT_TRUE(ScreenToClient(window_.get(), &point));
        EXPECT_EQ(point.x, 40);
        EXPECT_EQ(point.y, 60);
    }
}

TEST_F(MessageWindowTest, DropHandsOverTheLocalFilesOnly)
{
    DroppedFiles seen;
    recorder_.react = [&](HWND, const WindowMessage& message) -> LRESULT {
        if (message.msg == WM_DROPFILES) {
            // wParam points at a DroppedFiles, which is copied because the pointer is only used
            // during the handler.
            seen = *reinterpret_cast<const DroppedFiles*>(message.wParam);
        }
        return 0;
    };
    // Qt delivers a drop to the widget that accepted the drag's entry.
    const auto dragAndDrop = [this](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        // Reports whether the window accepted the drag's entry.
        return enter.isAccepted();
    };
    // The web address is dropped. The local paths arrive as plain paths, with the space and colon
    // kept as they are and in the order given.
    EXPECT_TRUE(dragAndDrop({QUrl("http://example.invalid/clip.mp4"), QUrl::fromLocalFile("/tmp/my clip:1.mp4"),
                             QUrl::fromLocalFile("/tmp/second.mov")}));
    EXPECT_EQ(seen, (DroppedFiles{"/tmp/my clip:1.mp4", "/tmp/second.mov"}));

    recorder_.received.clear();
    // A drag holding no local file is not accepted and produces no WM_DROPFILES.
    EXPECT_FALSE(dragAndDrop({QUrl("http://example.invalid/clip.mp4")}));
    EXPECT_TRUE(recorder_.Messages(WM_DROPFILES).empty());
}

TEST_F(MessageWindowTest, PaintHandlerDrawsThroughTheActivePainter)
{
    bool painterDuringPaint = false;
    recorder_.react = [&](HWND hwnd, const WindowMessage& message) -> LRESULT {
        if (message.msg == WM_PAINT) {
            // ActivePainter exists only while a paint is being handled and is null afterwards, as
            // checked below.
            QPainter* painter = hwnd->ActivePainter();
            painterDuringPaint = painter != nullptr;
            if (painter != nullptr) {
                painter->fillRect(QRect(0, 0, 10, 10), QColor(200, 10, 20));
                painter->fillRect(QRect(10, 0, 310, 200), QColor(211, 211, 211));
            }
        }
        return 0;
    };
    // grab() renders the widget at once, which delivers WM_PAINT to the handler.
    const QImage image = window_->grab().toImage();
    EXPECT_TRUE(painterDuringPaint);
    EXPECT_EQ(window_->ActivePainter(), nullptr);
    // Pixel 5,5 lies in the red square; 100,100 lies in the grey rectangle.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(200, 10, 20));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(211, 211, 211));

    recorder_.received.clear();
    ASSERT_TRUE(InvalidateRect(window_.get(), nullptr));
    // InvalidateRect only schedules the paint; it is delivered on a later event pump.
    EXPECT_TRUE(recorder_.Messages(WM_PAINT).empty()); // scheduled, not painted yet
    ASSERT_TRUE(PumpEventsUntil([&] { return !recorder_.Messages(WM_PAINT).empty(); }));
}

TEST_F(MessageWindowTest, MoveAndResizeReportTheNewGeometry)
{
    window_->resize(300, 180);
    ASSERT_TRUE(PumpEventsUntil([&] { return !recorder_.Messages(WM_SIZE).empty(); }));
    const WindowMessage size = recorder_.Messages(WM_SIZE).back();
    // WM_SIZE packs the new width and height into lParam.
    EXPECT_EQ(GetXLParam(size.lParam), 300);
    EXPECT_EQ(GetYLParam(size.lParam), 180);

    window_->move(140, 90);
    ASSERT_TRUE(PumpEventsUntil([&] { return !recorder_.Messages(WM_MOVE).empty(); }));
    const WindowMessage move = recorder_.Messages(WM_MOVE).back();
    // The client area's origin on the screen, inside any frame.
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    // The frame, if any, can only push the client origin right of the requested 140.
    EXPECT_GE(origin.x(), 140);
    EXPECT_EQ(GetXLParam(move.lParam), origin.x());
    EXPECT_EQ(GetYLParam(move.lParam), origin.y());
}

} // namespace
