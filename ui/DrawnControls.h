#pragma once
// The parts of the main window that it draws itself, made reachable without
// the pointer: assistive technology sees each as an accessible object (a
// child of the window's own), and Tab and Shift+Tab move a focus ring through
// those that can be pressed, Return or Enter pressing the one in the ring.
// Changes (a name, a state, rows that come and go, the focus) are compared
// after every window message and told to assistive technology. A new control
// is one more Add. Window thread only.

#include "ui/DrawnControl.h"
#include "platform/window/EventHandler.h"
#include "platform/window/Paintable.h"

#include <QAccessible>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QAccessibleInterface;
class QWidget;

class DrawnControls final : public QObject, public EventHandler, public Paintable {
    Q_OBJECT
public:
    // Becomes a child of `window`, which from then on takes the keyboard focus.
    explicit DrawnControls(QWidget* window);
    ~DrawnControls() override;
    DrawnControls(const DrawnControls&) = delete;
    DrawnControls& operator=(const DrawnControls&) = delete;

    // Appends a control after those already added (Tab order, and the order
    // assistive technology reads them in).
    void Add(std::unique_ptr<DrawnControl> control);

    // Never handles the message, only notes that something may have changed.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The focus ring, when the window has the keyboard focus.
    void Paint(QPainter& renderTarget) override;

    // Moves the focus to the next (or previous) control that can be pressed,
    // round from the last to the first; false when none can.
    bool MoveFocus(bool forward);
    // Presses the control in the focus ring; false when there is none or it is disabled.
    bool PressFocused();
    DrawnControl* Focused() const { return focused; }
    // The focused control while the window has the keyboard focus, else nullptr.
    DrawnControl* ShownFocus() const;

    // Compares every control with what assistive technology was last told and
    // tells it what changed. Runs on its own after window messages.
    void Sync();

    // For the accessible objects.
    QWidget* Window() const;
    size_t TopLevelCount() const { return controls.size(); }
    DrawnControl* TopLevel(size_t index) const;
    bool Knows(const DrawnControl* control) const;
    DrawnControl* ParentOf(const DrawnControl* control) const;
    // The accessible object of a control it knows, made on first use.
    QAccessibleInterface* InterfaceFor(DrawnControl* control);
    // The window's accessible object, or the control's parent's.
    QAccessibleInterface* ParentInterface(const DrawnControl* control);
    // The control's place on the screen, in the desktop's coordinates.
    QRect ScreenRect(const DrawnControl* control) const;
    QAccessible::State StateOf(const DrawnControl* control) const;
    // Presses the control once the current event is handled: a press from
    // assistive technology arrives inside a bus call, which a dialog the
    // press opens must not hold up.
    void PressLater(DrawnControl* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Seen {
        QString name;
        bool enabled = false;
    };

    void ScheduleSync();
    void Repaint();
    // Whether assistive technology listens, or has been handed the control's object.
    bool Watched(const DrawnControl* control) const;
    void Notify(DrawnControl* control, QAccessible::Event type);
    void NotifyState(DrawnControl* control, QAccessible::State changed);
    void Track(DrawnControl* control, DrawnControl* parent);
    void Forget(DrawnControl* control);
    // Every control that can take the focus, in Tab order.
    std::vector<DrawnControl*> FocusChain() const;

    QWidget* window;
    std::vector<std::unique_ptr<DrawnControl>> controls;
    std::unordered_map<const DrawnControl*, DrawnControl*> parents; // every known control; top level ones map to nullptr
    std::unordered_map<const DrawnControl*, Seen> seen;
    std::unordered_map<const DrawnControl*, QAccessible::Id> interfaces;
    DrawnControl* focused = nullptr;
    DrawnControl* announcedFocus = nullptr;
    bool syncPending = false;
};
