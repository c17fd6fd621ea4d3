/*
 * Presents a window whose controls are partly drawn: indexes below the count of child widgets are
 * the widgets, as usual, and those above them are the top-level drawn controls in Add order. The
 * drawn controls win hit tests, and the drawn focus is reported as the focus. The DrawnControls
 * pointer is guarded, so once that object is gone only the widgets remain.
 */
#include "ui/DrawnWindowAccessible.h"

#include "ui/DrawnControl.h"
#include "ui/DrawnControlAccessible.h"
#include "ui/DrawnControls.h"

DrawnWindowAccessible::DrawnWindowAccessible(QWidget* window, DrawnControls* controls)
    : QAccessibleWidget(window, QAccessible::Client), controls(controls)
{
}

int DrawnWindowAccessible::childCount() const
{
    const int drawn = controls != nullptr ? static_cast<int>(controls->TopLevelCount()) : 0;
    return QAccessibleWidget::childCount() + drawn;
}

QAccessibleInterface* DrawnWindowAccessible::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets) {
        return QAccessibleWidget::child(index);
    }
    if (controls == nullptr) {
        return nullptr;
    }
    // Example: with 2 widgets, index 5 is top-level control 3; an index past the end gives a null
    // control and so no object.
    return controls->InterfaceFor(controls->TopLevel(static_cast<size_t>(index - widgets)));
}

int DrawnWindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only top-level drawn controls are searched, so a nested drawn control gives −1 here; its
    // index is its parent control's business.
    const auto* drawn = dynamic_cast<const DrawnControlAccessible*>(child);
    if (drawn == nullptr) {
        return QAccessibleWidget::indexOfChild(child);
    }
    if (controls == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < controls->TopLevelCount(); ++i) {
        if (controls->TopLevel(i) == drawn->Control()) {
            return QAccessibleWidget::childCount() + static_cast<int>(i);
        }
    }
    return -1;
}

QAccessibleInterface* DrawnWindowAccessible::childAt(int x, int y) const
{
    if (controls != nullptr) {
        // Screen coordinates, as ScreenRect gives; drawn controls are tried before child widgets
        // that lie under the same point.
        for (size_t i = 0; i < controls->TopLevelCount(); ++i) {
            DrawnControl* control = controls->TopLevel(i);
            if (controls->ScreenRect(control).contains(x, y)) {
                return controls->InterfaceFor(control);
            }
        }
    }
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* DrawnWindowAccessible::focusChild() const
{
    if (controls != nullptr) {
        if (DrawnControl* focused = controls->ShownFocus()) {
            return controls->InterfaceFor(focused);
        }
    }
    // Reached when the window lacks the keyboard focus or no drawn control has it.
    return QAccessibleWidget::focusChild();
}
