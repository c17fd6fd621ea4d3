#pragma once
// The main window's widget: the bridge between Qt and the program's window
// messages. It delivers posted messages in posting order on the window thread
// (also from nested modal loops, which keep dispatching posted events), turns
// Qt input into the same messages, and hands every message to its handler.
// All members run on the window thread, except PostToWindow.

#include "platform/window/WindowMessageEvent.h"
#include "platform/window/WindowMessageHandler.h"

#include <QWidget>

class QPainter;

class MessageWindow : public QWidget {
public:
    explicit MessageWindow(WindowMessageHandler* handler = nullptr, QWidget* parent = nullptr);
    ~MessageWindow() override;
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    void SetHandler(WindowMessageHandler* handler);

    // Hands the message to the handler now; 0 without a handler or once destroyed.
    LRESULT Dispatch(const WindowMessage& message);

    // The painter of the paint in progress while WM_PAINT is handled, else nullptr.
    QPainter* ActivePainter() const { return activePainter_; }

    // Sends WM_DESTROY, then hides the window and drops every message still
    // queued for it; from then on posts fail. The object itself stays with its owner.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }

    // Any thread: queues the message unless the window is gone (false, and the
    // caller keeps what the message carries). `deleter` frees the payload if
    // the message is dropped before delivery.
    static bool PostToWindow(HWND hwnd, const WindowMessage& message,
                             WindowMessageEvent::PayloadDeleter deleter);
    // Any thread: true while the window exists and accepts messages.
    static bool IsLive(HWND hwnd);

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LPARAM PointLParam(const QPointF& logical) const;
    void Unregister();

    WindowMessageHandler* handler_ = nullptr;
    QPainter* activePainter_ = nullptr;
    bool destroyed_ = false;
};
