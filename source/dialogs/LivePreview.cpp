#include "source/dialogs/LivePreview.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace source {

namespace {

// How long a saver asked to end may take before it is killed.
constexpr int kEndMilliseconds = 3000;

}  // namespace

bool LivePreview::available() { return QGuiApplication::platformName() == "xcb"; }

LivePreview::LivePreview(QString program, QWidget* parent)
    : QWidget(parent), program_(std::move(program)), area_(new QWindow) {
    // A bare window that Qt never paints, held in this widget; the widgets around it stay
    // windowless, as they are without a preview.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QWidget::createWindowContainer(area_, this));
}

LivePreview::~LivePreview() { stop(); }

void LivePreview::showSettings(const QByteArray& settings) {
    if (settings == settings_ && saver_ && saver_->state() != QProcess::NotRunning) return;
    settings_ = settings;
    if (!isVisible()) return;
    stop();
    start();
}

qint64 LivePreview::saverProcessId() const {
    return saver_ && saver_->state() != QProcess::NotRunning ? saver_->processId() : 0;
}

void LivePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!saver_) start();
}

void LivePreview::hideEvent(QHideEvent* event) {
    stop();
    QWidget::hideEvent(event);
}

void LivePreview::start() {
    saver_ = std::make_unique<QProcess>();
    saver_->setProgram(program_);
    saver_->setArguments({"/p", QString::number(area_->winId()), "--settings-from-stdin"});
    // What it passes over is said on our error output.
    saver_->setProcessChannelMode(QProcess::ForwardedChannels);
    // The saver must not outlive us: a parent that died before the signal was asked for is
    // seen as a new parent.
    const pid_t parent = ::getpid();
    saver_->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
    });
    saver_->start();
    // Buffered until the saver's pipe takes it; the end of input tells it that is all.
    saver_->write(settings_);
    saver_->closeWriteChannel();
}

void LivePreview::stop() {
    if (!saver_) return;
    if (saver_->state() != QProcess::NotRunning) {
        saver_->terminate();
        if (!saver_->waitForFinished(kEndMilliseconds)) {
            saver_->kill();
            saver_->waitForFinished(kEndMilliseconds);
        }
    }
    saver_.reset();
}

}  // namespace source
