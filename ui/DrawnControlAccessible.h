#pragma once
// The accessible object of one drawn control: its role, name, state, place
// and children, and its press as the one action. It asks the controls' owner
// for everything, so it says "invalid" from the moment its control is gone.

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class DrawnControl;
class DrawnControls;

class DrawnControlAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DrawnControlAccessible(DrawnControls* owner, DrawnControl* control);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

    DrawnControl* Control() const { return control; }

private:
    QPointer<DrawnControls> owner;
    DrawnControl* control;
};
