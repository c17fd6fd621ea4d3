#include "tests/app/NotificationService.h"

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kConnectionName[] = "test-notification-service";

} // namespace

NotificationService::NotificationService(const QString& address)
    : connection(QDBusConnection::connectToBus(address, kConnectionName))
{
}

NotificationService::~NotificationService()
{
    Unregister();
    // Registering hooked this object's destroyed() to the connection, and
    // unregistering leaves that hook. Once the last reference below is gone the
    // connection is deleted on the bus thread, and deleting it walks its hooks
    // into this object, which by then may be gone: cut them here, first.
    QObject::disconnect(this, &QObject::destroyed, nullptr, nullptr);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

bool NotificationService::Register()
{
    return connection.isConnected() && connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           connection.registerService(kService);
}

void NotificationService::Unregister()
{
    HoldAnswers(false);
    connection.unregisterService(kService);
    connection.unregisterObject(kPath);
}

void NotificationService::HoldAnswers(bool hold)
{
    holding = hold;
    if (!hold) {
        for (const QDBusMessage& call : held) {
            connection.send(call.createReply(QVariant::fromValue(0u)));
        }
        held.clear();
    }
}

uint NotificationService::Notify(const QString& appName, uint, const QString& appIcon, const QString& summary,
                                 const QString& body, const QStringList&, const QVariantMap& hints, int)
{
    notices.push_back({appName, appIcon, summary, body, hints});
    if (holding) {
        setDelayedReply(true);
        held.push_back(message());
        return 0;
    }
    return static_cast<uint>(notices.size());
}

QStringList NotificationService::GetCapabilities()
{
    return {"body"};
}
