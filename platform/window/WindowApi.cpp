/*
 * Implements the window functions on top of MessageWindow. Posts go through
 * MessageWindow::PostToWindow with a payload deleter picked by message number. Sends, repaints,
 * destruction and coordinate mapping act only on a live window from its own thread, and otherwise
 * return 0 or false through GUARD_CONDITION. Positions arrive in device pixels and are divided by
 * the widget's device pixel ratio before Qt sees them. A WM_RUN_CALLBACK message carries a
 * heap-allocated WindowCallback, owned by the queued message until RunWindowCallback takes it.
 */
#include "platform/window/WindowApi.h"

#include "platform/window/MessageWindow.h"
#include "util/Utils.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <memory>

HWND g_hwndMain = nullptr;

namespace {

// Frees the callable of a WM_RUN_CALLBACK message dropped before delivery; a delivered one is
// freed by RunWindowCallback instead.
void DeleteWindowCallback(const WindowMessage& message)
{
    delete reinterpret_cast<WindowCallback*>(message.lParam);
}

// Messages whose payload is owned by the message while it is queued.
WindowMessageEvent::PayloadDeleter PayloadDeleterFor(UINT msg)
{
    // Only WM_RUN_CALLBACK owns its payload; every other message is queued with no deleter, so
    // dropping it frees nothing.
    return msg == WM_RUN_CALLBACK ? &DeleteWindowCallback : nullptr;
}

bool OnWindowThread(HWND hwnd)
{
    // Compares against the thread the widget belongs to, so calls from worker threads are refused
    // before they touch the widget.
    return QThread::currentThread() == hwnd->thread();
}

} // namespace

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return MessageWindow::PostToWindow(hwnd, {msg, wParam, lParam}, PayloadDeleterFor(msg));
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    GUARD_CONDITION(IsWindow(hwnd), 0);
    GUARD_CONDITION(OnWindowThread(hwnd), 0);
    return hwnd->Dispatch({msg, wParam, lParam});
}

LRESULT SendCommand(HWND hwnd, uint16_t commandId)
{
    return SendMessage(hwnd, WM_COMMAND, commandId, 0);
}

bool InvalidateRect(HWND hwnd, const RECT* rect)
{
    GUARD_CONDITION(IsWindow(hwnd), false);
    GUARD_CONDITION(OnWindowThread(hwnd), false);
    if (rect == nullptr) {
        hwnd->update();
        return true;
    }
    // The rectangle is widened outward so no partly covered pixel is missed: at ratio 1.5, left 3
    // becomes floor(2) = 2 and right 10 becomes ceil(6.67) = 7, a width of 5.
    const qreal ratio = hwnd->devicePixelRatioF();
    const int left = static_cast<int>(std::floor(rect->left / ratio));
    const int top = static_cast<int>(std::floor(rect->top / ratio));
    const int right = static_cast<int>(std::ceil(rect->right / ratio));
    const int bottom = static_cast<int>(std::ceil(rect->bottom / ratio));
    hwnd->update(left, top, right - left, bottom - top);
    return true;
}

bool UpdateWindow(HWND hwnd)
{
    GUARD_CONDITION(IsWindow(hwnd), false);
    GUARD_CONDITION(OnWindowThread(hwnd), false);
    // Unlike update in InvalidateRect, which only schedules a paint, repaint paints before
    // returning.
    hwnd->repaint();
    return true;
}

bool DestroyWindow(HWND hwnd)
{
    GUARD_CONDITION(IsWindow(hwnd), false);
    GUARD_CONDITION(OnWindowThread(hwnd), false);
    hwnd->Destroy();
    return true;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_CLOSE) {
        DestroyWindow(hwnd);
    }
    return 0;
}

void PostQuitMessage(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

bool IsWindow(HWND hwnd)
{
    return MessageWindow::IsLive(hwnd);
}

bool ScreenToClient(HWND hwnd, POINT* point)
{
    GUARD_CONDITION(point != nullptr, false);
    GUARD_CONDITION(IsWindow(hwnd), false);
    GUARD_CONDITION(OnWindowThread(hwnd), false);
    const qreal ratio = hwnd->devicePixelRatioF();
    // The point is mapped in logical coordinates and scaled back: at ratio 2, screen (400, 300)
    // becomes (200, 150); with the client origin at global (50, 50) that gives (150, 100),
    // returned as (300, 200).
    const QPointF local = hwnd->mapFromGlobal(QPointF(point->x / ratio, point->y / ratio));
    point->x = static_cast<int32_t>(std::lround(local.x() * ratio));
    point->y = static_cast<int32_t>(std::lround(local.y() * ratio));
    return true;
}

LRESULT RunWindowCallback(LPARAM lParam)
{
    // Ownership is taken before the guard, so the heap copy is freed even when it is empty and the
    // call returns early.
    const std::unique_ptr<WindowCallback> callback(reinterpret_cast<WindowCallback*>(lParam));
    GUARD_CONDITION(callback != nullptr && *callback, 0);
    (*callback)();
    return 0;
}
