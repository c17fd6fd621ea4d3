#pragma once
// A round button as assistive technology and the keyboard see it: a push
// button named by its owner (the name may follow the button's state, as
// Play and Pause do), described by its tooltip, pressed as a click would.

#include "ui/DrawnControl.h"

#include <functional>

class RoundButton;

class RoundButtonControl final : public DrawnControl {
public:
    // `button` is not owned and outlives the control.
    RoundButtonControl(RoundButton* button, std::function<QString()> name);

    QAccessible::Role Role() const override { return QAccessible::PushButton; }
    QString Name() const override { return name(); }
    QString Description() const override;
    QRectF Rect() const override;
    bool IsEnabled() const override;
    bool IsPressable() const override { return true; }
    void Press() override;

private:
    RoundButton* button;
    std::function<QString()> name;
};
