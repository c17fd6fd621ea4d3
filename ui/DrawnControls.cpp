/*
 * Keeps the drawn controls of one widget as a tree, gives each an accessible object on demand, and
 * moves a keyboard focus ring among them. Add takes ownership of a top-level control. Track and
 * Forget keep the parents and seen maps, and the registered interfaces, in step as rows come and
 * go. Window messages and focus changes schedule a single Sync per event-loop turn. Sync lets each
 * control sync its children, then compares names and enabled states with the seen record and
 * announces what changed, then announces a focus change. The window's event filter takes Tab,
 * Shift+Tab, Return and Enter before the widget does, and Paint draws the ring around the shown
 * focus.
 */
#include "ui/DrawnControls.h"

#include "ui/D2DManager.h"
#include "ui/DrawnControlAccessible.h"
#include "ui/DrawnWindowAccessible.h"

#include <QAccessibleEvent>
#include <QColor>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Dark enough to stand out against the buttons' light faces, the grey
// background and the white job cards alike.
const QColor kFocusRing(0, 84, 166);
// Device-independent units: the ring's line and its gap to the control.
constexpr uint32_t kRingWidthUnits = 2;
constexpr uint32_t kRingGapUnits = 2;

// The window that holds drawn controls gets an accessible object that knows them.
QAccessibleInterface* DrawnWindowFactory(const QString&, QObject* object)
{
    // Returning nullptr lets Qt try its other factories, so non-widgets and windows without drawn
    // controls get their usual objects.
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // Only a direct child counts, which is what the constructor makes itself, so a nested widget's
    // controls never claim an ancestor window.
    auto* controls = widget->findChild<DrawnControls*>(QString(), Qt::FindDirectChildrenOnly);
    return controls != nullptr ? new DrawnWindowAccessible(widget, controls) : nullptr;
}

// Shift+Tab can arrive either as Backtab or as Tab with Shift, and both mean backward. Ctrl, Alt
// and Meta combinations are left to others, and forward is written only when true is returned.
bool IsTab(const QKeyEvent& key, bool* forward)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier))) {
        *forward = false;
        return true;
    }
    if (key.key() == Qt::Key_Tab) {
        *forward = true;
        return true;
    }
    return false;
}

bool IsReturn(const QKeyEvent& key)
{
    // Enter on the keypad carries the keypad modifier, so it is dropped here; any other modifier,
    // such as Shift, declines the key.
    const Qt::KeyboardModifiers others = key.modifiers() & ~Qt::KeypadModifier;
    return others == Qt::NoModifier && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

} // namespace

DrawnControls::DrawnControls(QWidget* window) : QObject(window), window(window)
{
    // A function-local static, so the factory is installed once per process however many instances
    // are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(DrawnWindowFactory);
        return true;
    }();
    (void)factoryInstalled;
    // An accessible object made for the window before this existed knows no
    // drawn control; the next one asked for is made by the factory.
    if (QAccessible::isActive()) {
        QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(window);
        if (existing != nullptr && dynamic_cast<DrawnWindowAccessible*>(existing) == nullptr) {
            // Dropping the cached object by its id makes the next query go through the factory.
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
        }
    }
    // The window is the only part that takes the focus; Tab moves it among its drawn controls.
    window->setFocusPolicy(Qt::StrongFocus);
    // A filter sees key events before the widget's own keyPressEvent.
    window->installEventFilter(this);
}

DrawnControls::~DrawnControls()
{
    // Each registered interface is deleted here, so none outlives the controls this object owns.
    window->removeEventFilter(this);
    for (const auto& [control, id] : interfaces) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void DrawnControls::Add(std::unique_ptr<DrawnControl> control)
{
    DrawnControl* added = control.get();
    controls.push_back(std::move(control));
    // The control and its current children are tracked at once; the comparison with their live
    // state waits for the scheduled Sync.
    Track(added, nullptr);
    ScheduleSync();
}

void DrawnControls::Track(DrawnControl* control, DrawnControl* parent)
{
    // Recorded before the children are visited. The seen entry starts from the current values, so
    // the first Sync reports no change for a new control.
    parents[control] = parent;
    seen[control] = Seen{control->Name(), control->IsEnabled()};
    for (size_t i = 0; i < control->ChildCount(); ++i) {
        Track(control->Child(i), control);
    }
    // Children are tracked before their parent is announced, so the check fails for them unless
    // the parent's object already exists. Example: adding a list with three rows while
    // accessibility is active announces the list only, and the rows are found through it.
    if (interfaces.count(parent) != 0 || (parent == nullptr && QAccessible::isActive())) {
        Notify(control, QAccessible::ObjectCreated);
    }
}

void DrawnControls::Forget(DrawnControl* control)
{
    // Children go first, so each is announced as destroyed before its parent.
    for (size_t i = 0; i < control->ChildCount(); ++i) {
        Forget(control->Child(i));
    }
    if (const auto found = interfaces.find(control); found != interfaces.end()) {
        Notify(control, QAccessible::ObjectDestroyed);
        QAccessible::deleteAccessibleInterface(found->second);
        interfaces.erase(found);
    }
    // Clearing both pointers leaves no reference to a control that is being removed, and the
    // repaint takes its ring away.
    if (focused == control) {
        focused = nullptr;
        Repaint();
    }
    if (announcedFocus == control) {
        announcedFocus = nullptr;
    }
    parents.erase(control);
    seen.erase(control);
}

DrawnControl* DrawnControls::TopLevel(size_t index) const
{
    // An index out of range gives nullptr, which InterfaceFor turns into nullptr.
    return index < controls.size() ? controls[index].get() : nullptr;
}

QWidget* DrawnControls::Window() const { return window; }

// The parents map holds top-level controls too, mapped to nullptr, so only Knows tells an unknown
// control from a top-level one.
bool DrawnControls::Knows(const DrawnControl* control) const { return parents.count(control) != 0; }

DrawnControl* DrawnControls::ParentOf(const DrawnControl* control) const
{
    const auto found = parents.find(control);
    return found != parents.end() ? found->second : nullptr;
}

QAccessibleInterface* DrawnControls::InterfaceFor(DrawnControl* control)
{
    // An unknown or removed control gets no object, rather than a new one built around a stale
    // pointer.
    if (control == nullptr || !Knows(control)) {
        return nullptr;
    }
    if (const auto found = interfaces.find(control); found != interfaces.end()) {
        return QAccessible::accessibleInterface(found->second);
    }
    auto* made = new DrawnControlAccessible(this, control);
    // QAccessible owns the registered object; only its id is kept, and later lookups go through
    // it.
    interfaces[control] = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* DrawnControls::ParentInterface(const DrawnControl* control)
{
    DrawnControl* parent = ParentOf(control);
    // A top-level control's parent is the window's object, which the factory makes a
    // DrawnWindowAccessible.
    return parent != nullptr ? InterfaceFor(parent) : QAccessible::queryAccessibleInterface(window);
}

QRect DrawnControls::ScreenRect(const DrawnControl* control) const
{
    const QRectF pixels = control->Rect();
    if (pixels.isEmpty()) {
        return {};
    }
    // The layout is in device pixels; the desktop counts in Qt's logical ones.
    const qreal ratio = window->devicePixelRatioF();
    // Example: at ratio 2, pixels (100, 40, 60 × 20) become logical (50, 20, 30 × 10) before
    // mapping to the screen.
    const QRectF logical(pixels.topLeft() / ratio, pixels.size() / ratio);
    return QRect(window->mapToGlobal(logical.topLeft().toPoint()), logical.size().toSize());
}

QAccessible::State DrawnControls::StateOf(const DrawnControl* control) const
{
    QAccessible::State state;
    state.disabled = !control->IsEnabled();
    // A control with no area is treated as off screen, as is every control of a hidden window.
    state.invisible = !window->isVisible() || control->Rect().isEmpty();
    state.offscreen = state.invisible;
    state.focusable = control->IsPressable();
    state.focused = ShownFocus() == control;
    return state;
}

void DrawnControls::PressLater(DrawnControl* control)
{
    // The control pointer is captured raw, so Knows checks that no Sync forgot it before the
    // zero-delay timer fired; the enabled state is checked again for the same reason.
    QTimer::singleShot(0, this, [this, control] {
        if (Knows(control) && control->IsEnabled()) {
            control->Press();
        }
    });
}

std::vector<DrawnControl*> DrawnControls::FocusChain() const
{
    std::vector<DrawnControl*> chain;
    // Depth first, parent before children, top levels in Add order. A disabled or unpressable
    // control is skipped, but its children are still visited.
    const auto collect = [&chain](const auto& self, DrawnControl* control) -> void {
        if (control->IsPressable() && control->IsEnabled()) {
            chain.push_back(control);
        }
        for (size_t i = 0; i < control->ChildCount(); ++i) {
            self(self, control->Child(i));
        }
    };
    for (const std::unique_ptr<DrawnControl>& control : controls) {
        collect(collect, control.get());
    }
    return chain;
}

bool DrawnControls::MoveFocus(bool forward)
{
    // Rows may have come or gone since the last message.
    Sync();
    const std::vector<DrawnControl*> chain = FocusChain();
    if (chain.empty()) {
        return false;
    }
    // Example with four controls: forward from index 3 gives (3 + 1) % 4 = 0, and backward from 0
    // gives (0 + 3) % 4 = 3. Adding count − 1 keeps the operand non-negative, as % keeps a
    // negative sign.
    const auto count = static_cast<std::ptrdiff_t>(chain.size());
    const auto at = std::find(chain.begin(), chain.end(), focused);
    std::ptrdiff_t next = 0;
    if (at == chain.end()) {
        // A focus that is null, disabled or gone starts at the first control going forward, or at
        // the last going back.
        next = forward ? 0 : count - 1;
    } else {
        next = ((at - chain.begin()) + (forward ? 1 : count - 1)) % count;
    }
    focused = chain[static_cast<size_t>(next)];
    focused->Reveal();
    Repaint();
    // Announces the new focus now rather than after the next message.
    Sync();
    return true;
}

bool DrawnControls::PressFocused()
{
    // A false return lets the Return key go on to the widget.
    if (focused == nullptr || !focused->IsEnabled()) {
        return false;
    }
    focused->Press();
    return true;
}

DrawnControl* DrawnControls::ShownFocus() const { return window->hasFocus() ? focused : nullptr; }

bool DrawnControls::HandleMessage(HWND, UINT, WPARAM, LPARAM)
{
    // Any message may have changed a name, a state or the rows; false leaves the message to other
    // handlers.
    ScheduleSync();
    return false;
}

void DrawnControls::ScheduleSync()
{
    // Any number of calls before the event loop runs cause one Sync. The flag is cleared before
    // Sync runs, so a Sync that schedules again gets a fresh timer.
    if (syncPending) {
        return;
    }
    syncPending = true;
    QTimer::singleShot(0, this, [this] {
        syncPending = false;
        Sync();
    });
}

void DrawnControls::Repaint()
{
    window->update();
}

bool DrawnControls::Watched(const DrawnControl* control) const
{
    return QAccessible::isActive() || interfaces.count(control) != 0;
}

void DrawnControls::Notify(DrawnControl* control, QAccessible::Event type)
{
    // InterfaceFor makes the object if it is missing, so a notified control afterwards counts as
    // watched, and its later children are announced.
    if (QAccessibleInterface* iface = InterfaceFor(control)) {
        QAccessibleEvent event(iface, type);
        QAccessible::updateAccessibility(&event);
    }
}

void DrawnControls::NotifyState(DrawnControl* control, QAccessible::State changed)
{
    if (QAccessibleInterface* iface = InterfaceFor(control)) {
        QAccessibleStateChangeEvent event(iface, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void DrawnControls::Sync()
{
    // Rows first: a row that went must be told of while it still exists.
    const auto syncChildren = [this](const auto& self, DrawnControl* control) -> void {
        std::vector<DrawnControl*> added;
        std::vector<std::unique_ptr<DrawnControl>> removed;
        control->SyncChildren(&added, &removed);
        for (const std::unique_ptr<DrawnControl>& gone : removed) {
            Forget(gone.get());
        }
        for (DrawnControl* child : added) {
            Track(child, control);
        }
        for (size_t i = 0; i < control->ChildCount(); ++i) {
            self(self, control->Child(i));
        }
    };
    for (const std::unique_ptr<DrawnControl>& control : controls) {
        syncChildren(syncChildren, control.get());
    }

    // Controls removed by the row pass above have already left seen, so only live controls are
    // compared.
    for (auto& [key, last] : seen) {
        auto* control = const_cast<DrawnControl*>(key);
        const QString name = control->Name();
        if (name != last.name) {
            last.name = name;
            if (Watched(control)) {
                Notify(control, QAccessible::NameChanged);
            }
        }
        const bool enabled = control->IsEnabled();
        if (enabled != last.enabled) {
            last.enabled = enabled;
            QAccessible::State changed;
            // Only the disabled flag is marked as changed; the listener reads the new value
            // through StateOf.
            changed.disabled = true;
            if (Watched(control)) {
                NotifyState(control, changed);
            }
            if (control == focused) {
                // The ring is drawn only around a control that can be pressed.
                Repaint();
            }
        }
    }

    // When the window loses the keyboard focus, shown becomes nullptr: the previous control gets a
    // focused-state change and nothing new is announced.
    DrawnControl* shown = ShownFocus();
    if (shown != announcedFocus) {
        if (announcedFocus != nullptr && Watched(announcedFocus)) {
            QAccessible::State changed;
            changed.focused = true;
            NotifyState(announcedFocus, changed);
        }
        announcedFocus = shown;
        if (shown != nullptr && Watched(shown)) {
            Notify(shown, QAccessible::Focus);
        }
    }
}

bool DrawnControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
        // Taking the focus on show makes Tab and Return work without a click first.
        window->setFocus(Qt::OtherFocusReason);
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // ShownFocus depends on the window's focus, so the ring appears or disappears and the
        // change is announced.
        Repaint();
        ScheduleSync();
        return false;
    case QEvent::KeyPress: {
        // Before the widget's own handling, which would hand Tab to Qt's focus chain.
        const auto& key = static_cast<const QKeyEvent&>(*event);
        bool forward = true;
        if (IsTab(key, &forward)) {
            MoveFocus(forward);
            // Tab is consumed even when no control can take the focus, so it never moves Qt's
            // focus out of the window.
            return true;
        }
        if (IsReturn(key)) {
            // Return or Enter is consumed only when a control was actually pressed.
            return PressFocused();
        }
        return false;
    }
    default:
        return false;
    }
}

void DrawnControls::Paint(QPainter& renderTarget)
{
    DrawnControl* shown = ShownFocus();
    if (shown == nullptr || !shown->IsEnabled()) {
        return;
    }
    const QRectF rect = shown->Rect();
    if (rect.isEmpty()) {
        return;
    }
    const qreal lineWidth = ToPixelsX(kRingWidthUnits);
    // The line's middle runs half its width outside the gap.
    const qreal outset = ToPixelsX(kRingGapUnits) + lineWidth / 2.0;
    // Example, if ToPixelsX turns 2 units into 2 pixels: the outset is 2 + 1 = 3, so a 100 × 30
    // rect gives a 106 × 36 ring with radii 10 and 3.
    const QRectF ring = rect.adjusted(-outset, -outset, outset, outset);
    // Rounded like the buttons, a tenth of the size.
    const qreal radiusX = std::trunc(ring.width() / 10.0);
    const qreal radiusY = std::trunc(ring.height() / 10.0);

    renderTarget.save();
    // The control's rect is in device pixels, so any transform set by other painting is dropped;
    // save and restore keep it for them.
    renderTarget.resetTransform();
    renderTarget.setRenderHint(QPainter::Antialiasing, true);
    renderTarget.setPen(QPen(kFocusRing, lineWidth));
    renderTarget.setBrush(Qt::NoBrush);
    renderTarget.drawRoundedRect(ring, radiusX, radiusY, Qt::AbsoluteSize);
    renderTarget.restore();
}
