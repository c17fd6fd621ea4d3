#pragma once
// The Qt event that carries a posted window message to its window. The event
// owns what the message carries until the window takes the message, so a
// message dropped with its window (never delivered) frees its payload.

#include "platform/window/WindowMessage.h"

#include <QEvent>

class WindowMessageEvent : public QEvent {
public:
    // Frees what a message carries; nullptr for messages that own nothing.
    using PayloadDeleter = void (*)(const WindowMessage& message);

    WindowMessageEvent(const WindowMessage& message, PayloadDeleter deleter);
    ~WindowMessageEvent() override;
    WindowMessageEvent(const WindowMessageEvent&) = delete;
    WindowMessageEvent& operator=(const WindowMessageEvent&) = delete;

    static QEvent::Type EventType();

    // Hands the message and the ownership of its payload to the receiver.
    WindowMessage Take();

private:
    WindowMessage message_;
    PayloadDeleter deleter_;
};
