// One desktop notification of a program, through the session's notification service
// (org.freedesktop.Notifications on the session bus). Showing again replaces the notice on
// screen; its buttons ("actions") come back as actionInvoked with their key. Calls never wait
// on the service: without a session bus or a service the notice is simply not shown, which
// available() then tells. Only signals from the service's own name, for the notice shown, are
// taken as a button press.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

class DesktopNotice final : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotice(QString appName, QObject* parent = nullptr);

    // actions: key, label, key, label ...; urgent notices stay until closed.
    void show(const QString& summary, const QString& body, const QStringList& actions = {}, bool urgent = false);
    void close();
    // Whether the last show reached a service; false until its answer came.
    bool available() const { return id_ != 0; }

signals:
    void actionInvoked(const QString& key);
    // The service answered a show (shown) or could not be reached (not shown).
    void answered(bool shown);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    void connectSignals();

    QString appName_;
    uint id_ = 0;  // the notice on screen, 0 when none
    bool connected_ = false;
};

}  // namespace platform
