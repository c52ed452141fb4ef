/*
 * Sends notices to the session's notification service over D-Bus and follows the one on screen by
 * the id the service gave it. show asks asynchronously and its reply sets id_; the next show
 * passes that id on to replace the notice, and close and the service's signals are matched against
 * it. An id of 0 stands for no notice throughout.
 */
#include "platform/session/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The type matters: the urgency hint is a D-Bus byte, and a plain int would be sent as another
// type.
constexpr unsigned char kUrgencyCritical = 2;

}  // namespace

DesktopNotice::DesktopNotice(QString appName, QObject* parent) : QObject(parent), appName_(std::move(appName)) {}

void DesktopNotice::connectSignals() {
    // A second connection would run each slot twice per signal. Without a bus the flag stays
    // false, so the next show tries again.
    if (connected_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Matched on the service's name: another program on the bus cannot press our buttons.
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(onClosed(uint, uint)));
    connected_ = true;
}

void DesktopNotice::show(const QString& summary, const QString& body, const QStringList& actions, bool urgent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Emitted before show returns, unlike the answer from the service, which comes later
        // through the event loop.
        emit answered(false);
        return;
    }
    connectSignals();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    QVariantMap hints;
    if (urgent) hints.insert("urgency", QVariant::fromValue(kUrgencyCritical));
    hints.insert("category", QStringLiteral("alarm"));
    // The last argument is the expiry time: 0 never expires, -1 leaves it to the service.
    call << appName_ << id_ << QString() << summary << body << actions << hints << (urgent ? 0 : -1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<uint> reply = *done;
        done->deleteLater();
        // Errors include no answer within the 5000 ms given above.
        id_ = reply.isError() ? 0 : reply.value();
        emit answered(id_ != 0);
    });
}

void DesktopNotice::close() {
    if (id_ == 0) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
    call << id_;
    QDBusConnection::sessionBus().asyncCall(call, 5000);
    id_ = 0;
}

void DesktopNotice::onActionInvoked(uint id, const QString& key) {
    // The service announces actions for other programs' notices too, so the id must match ours.
    if (id != 0 && id == id_) emit actionInvoked(key);
}

void DesktopNotice::onClosed(uint id, uint) {
    if (id != 0 && id == id_) id_ = 0;
}

}  // namespace platform
