#pragma once
// The accessible object of a window that draws controls itself: its child
// widgets as usual, then the drawn controls, and the focused drawn control as
// its focus.

#include <QAccessibleWidget>
#include <QPointer>

class DrawnControls;

class DrawnWindowAccessible final : public QAccessibleWidget {
public:
    DrawnWindowAccessible(QWidget* window, DrawnControls* controls);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QPointer<DrawnControls> controls;
};
