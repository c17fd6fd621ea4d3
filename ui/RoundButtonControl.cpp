/*
 * Shows a RoundButton to assistive technology, reading its tooltip, rectangle and enabled state
 * from the button on each call; Press runs the button's click.
 */
#include "ui/RoundButtonControl.h"

#include "ui/RoundButton.h"

#include <utility>

RoundButtonControl::RoundButtonControl(RoundButton* button, std::function<QString()> name)
    : button(button), name(std::move(name))
{
}

QString RoundButtonControl::Description() const { return QString::fromStdString(button->ToolTip()); }

QRectF RoundButtonControl::Rect() const { return button->Rect(); }

bool RoundButtonControl::IsEnabled() const { return button->IsEnabled(); }

void RoundButtonControl::Press() { button->Click(); }
