/*
 * Runs the work on a second thread and shows its course in the window's own thread. The first
 * showing starts the worker and the timer. The worker reports fractions into progress_, and each
 * tick reads them back as a percentage, so the worker never touches a widget. Once workerDone_ is
 * set, the next tick stops the timer and shows either the finished state or the reason held in
 * failure_.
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
      problem_(new QPlainTextEdit(this)),
      finish_(new QPushButton("Finish", this)) {
    preparePage(*this, 320, 201, caption);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    QSizePolicy keepPlace = finish_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);  // the bar stays put when "Finish" appears
    finish_->setSizePolicy(keepPlace);
    finish_->hide();
    // A reason names a path, which may be longer than a line and hold no space.
    problem_->setReadOnly(true);
    problem_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    problem_->hide();
    connect(finish_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&timer_, &QTimer::timeout, this, &ProgressPage::tick);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(problem_);
    layout->addStretch();
    layout->addWidget(finish_, 0, Qt::AlignRight);
}

// The worker uses members of this page, so it must end before they are destroyed. Destroying a
// thread that is still joinable would also terminate the program.
ProgressPage::~ProgressPage() {
    if (worker_.joinable()) worker_.join();
}

void ProgressPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A page can be shown more than once, for example after being hidden; the work must start just
    // once.
    if (worker_.joinable() || workerDone_) return;
    worker_ = std::thread([this] {
        failure_ = work_([this](float fraction) { progress_.report(fraction); });
        workerDone_.store(true, std::memory_order_release);
    });
    timer_.start(kTickMs);
}

// Escape and the window's close button arrive here. The timer test also holds the page open
// between the worker's return and the tick that shows the outcome.
void ProgressPage::reject() {
    if (workerDone_ && !timer_.isActive()) QDialog::reject();
}

void ProgressPage::tick() {
    // The end is the worker's return, not its last report, which a busy lock may have dropped.
    if (workerDone_.load(std::memory_order_acquire)) return failure_.empty() ? showDone() : showFailure();
    if (std::optional<int32_t> percent = progress_.read()) showPercent(std::min<int32_t>(*percent, 100));
}

void ProgressPage::showPercent(int percent) {
    bar_->setValue(percent);
    label_->setText(QString::asprintf(uninstalling_ ? "Uninstall progress %d%%" : "Install progress %d%%", percent));
}

void ProgressPage::showDone() {
    timer_.stop();
    showPercent(100);
    // With this page as context, the call is dropped if the page is destroyed during the delay.
    QTimer::singleShot(kFinishDelayMs, Qt::PreciseTimer, this, [this] { finish_->show(); });
}

void ProgressPage::showFailure() {
    timer_.stop();
    bar_->hide();
    label_->setText(uninstalling_ ? "The uninstallation failed:" : "The installation failed:");
    problem_->setPlainText(QString::fromStdString(failure_));
    problem_->show();
    finish_->setText("Close");
    finish_->show();
}

}  // namespace setup
