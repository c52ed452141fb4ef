/*
 * Runs the given work on its own thread and lets a timer on the window's thread carry the progress
 * to the widgets. The worker's side touches progress_ and workerDone_ but no widget; label and bar
 * change in tick(). The first showing starts both thread and timer.
 */
#include "setup/app/ProgressPage.h"

#include <QVBoxLayout>
#include <algorithm>

#include "setup/app/PageLayout.h"

namespace setup {

ProgressPage::ProgressPage(const QString& caption, bool uninstalling, Work work, QWidget* parent)
    : QDialog(parent),
      uninstalling_(uninstalling),
      work_(std::move(work)),
      label_(new QLabel("Instal Progress", this)),
      bar_(new QProgressBar(this)),
      finish_(new QPushButton("Finish", this)) {
    preparePage(*this, 320, 201, caption);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    QSizePolicy keepPlace = finish_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);  // the bar stays put when "Finish" appears
    finish_->setSizePolicy(keepPlace);
    finish_->hide();
    connect(finish_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&timer_, &QTimer::timeout, this, &ProgressPage::tick);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addStretch();
    layout->addWidget(finish_, 0, Qt::AlignRight);
}

ProgressPage::~ProgressPage() {
    // Destroying a joinable std::thread ends the program, and the thread still uses work_ and
    // progress_, so wait for it here.
    if (worker_.joinable()) worker_.join();
}

void ProgressPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog may be shown more than once; the work must run only the first time.
    if (worker_.joinable() || workerDone_) return;
    worker_ = std::thread([this] {
        work_([this](float fraction) { progress_.report(fraction); });
        workerDone_ = true;
    });
    timer_.start(kTickMs);
}

void ProgressPage::reject() {
    // Escape and the window's close button arrive here. They count only after the work has
    // returned and tick() has stopped the timer.
    if (workerDone_ && !timer_.isActive()) QDialog::reject();
}

void ProgressPage::tick() {
    std::optional<int32_t> percent = progress_.read();
    if (!percent) return;
    const int shown = std::min<int32_t>(*percent, 100);
    bar_->setValue(shown);
    label_->setText(QString::asprintf(uninstalling_ ? "Uninstall progress %d%%" : "Install progress %d%%", shown));
    // Tests the raw percent, because shown is capped: 110 is displayed as 100 but still ends the
    // polling.
    if (*percent >= kFinishedPercent) {
        timer_.stop();
        QTimer::singleShot(kFinishDelayMs, Qt::PreciseTimer, this, [this] { finish_->show(); });
    }
}

}  // namespace setup
