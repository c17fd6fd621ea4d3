#pragma once
// A desktop notification service of the tests' own, on a session bus the test
// started: it owns the well-known name on a connection of its own (so calls
// to it really cross the bus) and records every notice it receives. It can
// hold its answers back, as a service that hangs would.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    // Connects to the bus at `address`; Register() then takes the name.
    explicit NotificationService(const QString& address);
    ~NotificationService() override;

    bool Register();
    void Unregister();
    const std::vector<Notice>& Notices() const { return notices; }

    // While held, calls are recorded but not answered.
    void HoldAnswers(bool hold);
    size_t HeldAnswers() const { return held.size(); }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();

private:
    QDBusConnection connection;
    std::vector<Notice> notices;
    bool holding = false;
    std::vector<QDBusMessage> held;
};
