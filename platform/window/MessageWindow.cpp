#include "platform/window/MessageWindow.h"

#include "platform/window/WindowApi.h"
#include "util/Utils.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <mutex>
#include <unordered_set>

namespace {

// The windows that accept posts. Posting checks membership and queues under
// the same lock, so a window leaving the set gets no message after that.
std::mutex g_liveWindowsMutex;
std::unordered_set<const MessageWindow*> g_liveWindows; // guarded by g_liveWindowsMutex

uint16_t KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint16_t state = 0;
    if (buttons & Qt::LeftButton) {
        state |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        state |= MK_RBUTTON;
    }
    if (buttons & Qt::MiddleButton) {
        state |= MK_MBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        state |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        state |= MK_CONTROL;
    }
    return state;
}

DroppedFiles LocalFiles(const QMimeData* mime)
{
    DroppedFiles files;
    if (mime == nullptr || !mime->hasUrls()) {
        return files;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile().toStdString());
        }
    }
    return files;
}

} // namespace

MessageWindow::MessageWindow(WindowMessageHandler* handler, QWidget* parent)
    : QWidget(parent), handler_(handler)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    const std::lock_guard lock(g_liveWindowsMutex);
    g_liveWindows.insert(this);
}

MessageWindow::~MessageWindow()
{
    // Posts stop here; ~QObject then deletes the events still queued, and with
    // them whatever they carry.
    Unregister();
}

void MessageWindow::SetHandler(WindowMessageHandler* handler)
{
    handler_ = handler;
}

LRESULT MessageWindow::Dispatch(const WindowMessage& message)
{
    if (destroyed_ || handler_ == nullptr) {
        return 0;
    }
    return handler_->OnWindowMessage(this, message);
}

void MessageWindow::Destroy()
{
    if (destroyed_) {
        return;
    }
    hide();
    Dispatch({WM_DESTROY, 0, 0});
    destroyed_ = true;
    Unregister();
    QCoreApplication::removePostedEvents(this, WindowMessageEvent::EventType());
}

void MessageWindow::Unregister()
{
    const std::lock_guard lock(g_liveWindowsMutex);
    g_liveWindows.erase(this);
}

bool MessageWindow::PostToWindow(HWND hwnd, const WindowMessage& message,
                                 WindowMessageEvent::PayloadDeleter deleter)
{
    const std::lock_guard lock(g_liveWindowsMutex);
    if (hwnd == nullptr || g_liveWindows.count(hwnd) == 0) {
        return false;
    }
    QCoreApplication::postEvent(hwnd, new WindowMessageEvent(message, deleter));
    return true;
}

bool MessageWindow::IsLive(HWND hwnd)
{
    const std::lock_guard lock(g_liveWindowsMutex);
    return hwnd != nullptr && g_liveWindows.count(hwnd) != 0;
}

void MessageWindow::customEvent(QEvent* event)
{
    {
        // Qt hands a posted event over with synchronisation that the race
        // detector cannot see; taking the lock the event was posted under
        // makes the hand-off from the posting thread explicit.
        const std::lock_guard lock(g_liveWindowsMutex);
    }
    if (event->type() != WindowMessageEvent::EventType()) {
        return QWidget::customEvent(event);
    }
    if (!destroyed_ && handler_ != nullptr) {
        // The handler owns the payload from here on.
        Dispatch(static_cast<WindowMessageEvent*>(event)->Take());
    }
}

LPARAM MessageWindow::PointLParam(const QPointF& logical) const
{
    const qreal ratio = devicePixelRatioF();
    return MakePointLParam(static_cast<int>(std::lround(logical.x() * ratio)),
                           static_cast<int>(std::lround(logical.y() * ratio)));
}

void MessageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    activePainter_ = &painter;
    Dispatch({WM_PAINT, 0, 0});
    activePainter_ = nullptr;
}

void MessageWindow::mouseMoveEvent(QMouseEvent* event)
{
    Dispatch({WM_MOUSEMOVE, KeyState(event->buttons(), event->modifiers()), PointLParam(event->position())});
}

void MessageWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    Dispatch({WM_LBUTTONDOWN, KeyState(event->buttons(), event->modifiers()), PointLParam(event->position())});
}

void MessageWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return QWidget::mouseReleaseEvent(event);
    }
    Dispatch({WM_LBUTTONUP, KeyState(event->buttons(), event->modifiers()), PointLParam(event->position())});
}

void MessageWindow::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        return QWidget::wheelEvent(event);
    }
    const auto deltaWord = static_cast<uint16_t>(static_cast<int16_t>(delta));
    const WPARAM wParam = (static_cast<WPARAM>(deltaWord) << 16) | KeyState(event->buttons(), event->modifiers());
    // Like the platform the program was designed for, the wheel reports the
    // pointer in screen coordinates; ScreenToClient turns it into client ones.
    Dispatch({WM_MOUSEWHEEL, wParam, PointLParam(event->globalPosition())});
}

void MessageWindow::closeEvent(QCloseEvent* event)
{
    // The handler decides; the window goes only through Destroy.
    event->ignore();
    if (destroyed_) {
        return;
    }
    if (handler_ == nullptr) {
        Destroy();
        return;
    }
    Dispatch({WM_CLOSE, 0, 0});
}

void MessageWindow::moveEvent(QMoveEvent*)
{
    // The client area's origin on the screen.
    Dispatch({WM_MOVE, 0, PointLParam(mapToGlobal(QPointF(0, 0)))});
}

void MessageWindow::resizeEvent(QResizeEvent* event)
{
    Dispatch({WM_SIZE, 0, PointLParam(QPointF(event->size().width(), event->size().height()))});
}

void MessageWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void MessageWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void MessageWindow::dropEvent(QDropEvent* event)
{
    DroppedFiles files = LocalFiles(event->mimeData());
    if (files.empty()) {
        return;
    }
    event->acceptProposedAction();
    Dispatch({WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0});
}
