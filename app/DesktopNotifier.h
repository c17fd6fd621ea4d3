#pragma once
// Puts short notices on the desktop through the freedesktop notification
// service on the session bus. Sending never waits for the service: the call
// goes out asynchronously, and a missing bus or service, or one that does not
// answer, is only logged when that becomes known. Window thread only.

#include <QObject>
#include <QString>

class DesktopNotifier {
public:
    DesktopNotifier() = default;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // `body` is plain text; it is escaped for services that read markup.
    void Notify(const QString& summary, const QString& body);

private:
    QObject pendingCalls; // parent of the watchers of calls not yet answered
};
