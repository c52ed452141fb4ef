// The launcher's live preview: a bare child window (held in this widget) that the saver, run as
// "PROGRAM /p WINDOW --settings-from-stdin", draws the water and the pictures into, from the
// settings being edited (a settings file's bytes handed on its standard input, so nothing is
// left on disk by a kill). Only X11 has windows another process can draw into: elsewhere
// (offscreen, Wayland) available() is false and no preview is made.
//
// The saver runs while the preview is shown: hiding or destroying the preview ends it, new
// settings restart it, and it ends by itself when this process dies (a parent-death signal),
// as it does when its window goes with this process's connection to the X server.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace source {

class LivePreview : public QWidget {
    Q_OBJECT
public:
    static bool available();

    LivePreview(QString program, QWidget* parent);
    ~LivePreview() override;

    // The settings to show; a saver already showing others is restarted.
    void showSettings(const QByteArray& settings);
    // The running saver's process id, 0 when none runs.
    qint64 saverProcessId() const;
    // The window the saver draws into.
    WId drawnWindow() const { return area_->winId(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void stop();

    QString program_;
    QWindow* area_;  // owned by its container
    QByteArray settings_;
    std::unique_ptr<QProcess> saver_;
};

}  // namespace source
