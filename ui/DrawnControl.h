#pragma once
// A part of the main window that the window draws itself (a round button, a
// save job's row), as assistive technology and the keyboard see it: what it
// is, what it is called, where it is and what pressing it does. A control may
// hold others (the job list holds its rows); those that change report it from
// SyncChildren. Window thread only.

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class DrawnControl {
public:
    virtual ~DrawnControl() = default;

    virtual QAccessible::Role Role() const = 0;
    virtual QString Name() const = 0;
    // Longer help, as the pointer's tooltip gives it; empty for none.
    virtual QString Description() const { return {}; }
    // In the window's pixels, as the layout places it; empty while not on show.
    virtual QRectF Rect() const = 0;
    virtual bool IsEnabled() const = 0;

    // Whether the control can be pressed; only those take the keyboard focus.
    virtual bool IsPressable() const { return false; }
    // What pressing does, in words for assistive technology; empty for a plain press.
    virtual QString ActionText() const { return {}; }
    virtual void Press() {}
    // Scrolls the control into view before it takes the keyboard focus.
    virtual void Reveal() {}

    virtual size_t ChildCount() const { return 0; }
    virtual DrawnControl* Child(size_t) const { return nullptr; }
    // Brings the children up to date with what they show: `added` gets the
    // new ones, `removed` takes those that went, still alive so that their
    // accessible objects can be told of it before they are destroyed.
    virtual void SyncChildren(std::vector<DrawnControl*>*, std::vector<std::unique_ptr<DrawnControl>>*) {}
};
