/*
 * Answers Qt's accessibility queries for one drawn control by asking the control and its owning
 * DrawnControls: the owner supplies the window, parent, child interfaces, screen rectangles,
 * state, focus and delayed presses, and the control gives its role, name, description and
 * children. Every method first checks isValid, so once the owner is gone or no longer knows the
 * control, each returns an empty or invalid answer without touching the control.
 */
#include "ui/DrawnControlAccessible.h"

#include "ui/DrawnControl.h"
#include "ui/DrawnControls.h"

#include <QKeySequence>
#include <QWidget>

DrawnControlAccessible::DrawnControlAccessible(DrawnControls* owner, DrawnControl* control)
    : owner(owner), control(control)
{
}

// QPointer turns null when the owner is destroyed, and Knows tells whether this control is still
// one the owner holds.
bool DrawnControlAccessible::isValid() const { return owner != nullptr && owner->Knows(control); }

QWindow* DrawnControlAccessible::window() const
{
    return isValid() ? owner->Window()->window()->windowHandle() : nullptr;
}

QAccessibleInterface* DrawnControlAccessible::parent() const
{
    return isValid() ? owner->ParentInterface(control) : nullptr;
}

QAccessibleInterface* DrawnControlAccessible::child(int index) const
{
    if (!isValid() || index < 0) {
        return nullptr;
    }
    return owner->InterfaceFor(control->Child(static_cast<size_t>(index)));
}

int DrawnControlAccessible::childCount() const { return isValid() ? static_cast<int>(control->ChildCount()) : 0; }

int DrawnControlAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only drawn controls' interfaces can be its children; any other interface gives -1.
    const auto* drawn = dynamic_cast<const DrawnControlAccessible*>(child);
    if (!isValid() || drawn == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < control->ChildCount(); ++i) {
        if (control->Child(i) == drawn->Control()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QAccessibleInterface* DrawnControlAccessible::childAt(int x, int y) const
{
    if (!isValid()) {
        return nullptr;
    }
    // Points are compared with the children's screen rectangles; when they overlap, the first
    // child in order whose rectangle holds the point wins.
    for (size_t i = 0; i < control->ChildCount(); ++i) {
        DrawnControl* child = control->Child(i);
        if (owner->ScreenRect(child).contains(x, y)) {
            return owner->InterfaceFor(child);
        }
    }
    return nullptr;
}

QString DrawnControlAccessible::text(QAccessible::Text type) const
{
    if (!isValid()) {
        return {};
    }
    switch (type) {
    case QAccessible::Name:
        return control->Name();
    case QAccessible::Description:
    case QAccessible::Help:
        return control->Description();
    default:
        return {};
    }
}

QRect DrawnControlAccessible::rect() const { return isValid() ? owner->ScreenRect(control) : QRect(); }

QAccessible::Role DrawnControlAccessible::role() const
{
    return isValid() ? control->Role() : QAccessible::NoRole;
}

QAccessible::State DrawnControlAccessible::state() const
{
    if (!isValid()) {
        // A gone control reports only the invalid flag.
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    return owner->StateOf(control);
}

void* DrawnControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only pressable controls expose the action interface at all; disabled ones keep it but list
    // no actions.
    if (type == QAccessible::ActionInterface && isValid() && control->IsPressable()) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList DrawnControlAccessible::actionNames() const
{
    if (!isValid() || !control->IsPressable() || !control->IsEnabled()) {
        return {};
    }
    return {pressAction()};
}

QString DrawnControlAccessible::localizedActionName(const QString& name) const
{
    if (name == pressAction() && isValid() && !control->ActionText().isEmpty()) {
        return control->ActionText();
    }
    return QAccessibleActionInterface::localizedActionName(name);
}

QString DrawnControlAccessible::localizedActionDescription(const QString& name) const
{
    if (name == pressAction() && isValid() && !control->ActionText().isEmpty()) {
        return control->ActionText();
    }
    return QAccessibleActionInterface::localizedActionDescription(name);
}

void DrawnControlAccessible::doAction(const QString& name)
{
    if (name == pressAction() && isValid()) {
        // The press goes to the owner to run later rather than inside this accessibility call.
        owner->PressLater(control);
    }
}

QStringList DrawnControlAccessible::keyBindingsForAction(const QString& name) const
{
    // Return is offered as the key only while this control holds the keyboard focus.
    if (name != pressAction() || !isValid() || owner->Focused() != control) {
        return {};
    }
    return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
}
