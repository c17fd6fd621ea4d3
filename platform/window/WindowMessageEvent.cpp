/*
 * Carries one posted window message through Qt's event queue; the destructor frees the payload
 * with its deleter unless Take has already passed ownership to the receiver.
 */
#include "platform/window/WindowMessageEvent.h"

WindowMessageEvent::WindowMessageEvent(const WindowMessage& message, PayloadDeleter deleter)
    : QEvent(EventType()), message_(message), deleter_(deleter)
{
}

WindowMessageEvent::~WindowMessageEvent()
{
    if (deleter_ != nullptr) {
        deleter_(message_);
    }
}

QEvent::Type WindowMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessage WindowMessageEvent::Take()
{
    deleter_ = nullptr;
    return message_;
}
