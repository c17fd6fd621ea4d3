#pragma once
// Anything the main window offers its window messages to.

#include "platform/window/WindowMessage.h"

class EventHandler {
public:
    // True means the message is handled and no later handler sees it.
    virtual bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual ~EventHandler() = default;
};
