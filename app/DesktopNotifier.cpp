#include "app/DesktopNotifier.h"

#include "util/Utils.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kApplicationName[] = "Pivora";
constexpr char kApplicationId[] = PIVORA_APP_ID; // the desktop entry's name and the icon's
// A service that takes longer is given up on; the window thread never waits for it.
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kServerDefaultExpiry = -1;

void LogNotShown(const QString& summary, const QString& reason)
{
    LogMessage("Desktop notice \"%s\" not shown: %s\n", summary.toUtf8().constData(), reason.toUtf8().constData());
}

} // namespace

void DesktopNotifier::Notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LogNotShown(summary, "no session bus (" + bus.lastError().message() + ")");
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // "desktop-entry" lets the service name and picture the program as its menu does.
    const QVariantMap hints {{"desktop-entry", QString(kApplicationId)}};
    call << QString(kApplicationName) << 0u << QString(kApplicationId) << summary << body.toHtmlEscaped()
         << QStringList() << hints << kServerDefaultExpiry;

    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeoutMs), &pendingCalls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [summary](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            LogNotShown(summary, reply.error().name() + ": " + reply.error().message());
        }
        done->deleteLater();
    });
}
