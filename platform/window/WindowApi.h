#pragma once
// The window functions the program's classes call: posting and sending
// messages, repainting, destroying, and running posted callbacks.

#include "platform/window/WindowMessage.h"

#include <functional>
#include <string>
#include <vector>

// The main window, set once when it is created and never cleared.
extern HWND g_hwndMain;

// A callable posted with WM_RUN_CALLBACK; lParam points at a heap copy.
using WindowCallback = std::function<void()>;

// The local files of a drop: WM_DROPFILES's wParam points at one. The window
// owns it; it is valid while the message is being handled.
using DroppedFiles = std::vector<std::string>;

// Any thread, never blocks. False when the window no longer exists; the caller
// then still owns whatever the message carries. Once queued, the message owns
// its payload (the WM_RUN_CALLBACK callable): if the window is destroyed before
// delivery the payload is freed with the dropped message.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window thread: hands the message to the window's handler and returns its
// result; 0 (and a log line) for a window that does not exist or another thread.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window thread: sends WM_COMMAND with the command id in wParam's low word.
LRESULT SendCommand(HWND hwnd, uint16_t commandId);

// Window thread: schedules a repaint of the rectangle, or of everything for nullptr.
bool InvalidateRect(HWND hwnd, const RECT* rect);
// Window thread: paints pending updates now.
bool UpdateWindow(HWND hwnd);

// Window thread: WM_DESTROY, then the window is gone (see MessageWindow::Destroy).
bool DestroyWindow(HWND hwnd);
// The default handling of a message no one handled: WM_CLOSE destroys the window.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Ends the event loops with the code.
void PostQuitMessage(int exitCode);

// Any thread: true while the window exists.
bool IsWindow(HWND hwnd);

// Turns a screen position (device pixels, as in WM_MOUSEWHEEL's lParam) into
// the window's client coordinates.
bool ScreenToClient(HWND hwnd, POINT* point);

// The handling of WM_RUN_CALLBACK: runs the posted callable and frees it.
LRESULT RunWindowCallback(LPARAM lParam);
