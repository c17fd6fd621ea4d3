#pragma once
// Whoever a MessageWindow hands its messages to: the main window.

#include "platform/window/WindowMessage.h"

class WindowMessageHandler {
public:
    // Runs on the window thread, for posted, sent and input messages alike.
    virtual LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) = 0;
    virtual ~WindowMessageHandler() = default;
};
