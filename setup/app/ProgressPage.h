// The progress page: runs one worker thread (install or uninstall) and shows its progress,
// polled every 20 ms from the shared percent. When the worker has returned without a problem,
// the bar shows 100 and "Finish" appears five seconds later; the page stays responsive
// meanwhile. When it returns a problem (the work was undone), the page says so with the reason
// in place of the bar and "Close" appears at once: a failure never looks finished.
// The page cannot be closed while the worker runs, so no flow ends under a running copy.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "setup/install/ProgressValue.h"

namespace setup {

class ProgressPage final : public QDialog {
public:
    // Returns what went wrong, empty when the work is done.
    using Work = std::function<std::string(const std::function<void(float)>& progress)>;

    ProgressPage(const QString& caption, bool uninstalling, Work work, QWidget* parent = nullptr);
    ~ProgressPage() override;

    QLabel* label() const { return label_; }
    QProgressBar* bar() const { return bar_; }
    QPlainTextEdit* problem() const { return problem_; }
    QPushButton* finish() const { return finish_; }

    static constexpr int kTickMs = 20;
    static constexpr int kFinishDelayMs = 5000;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void tick();
    void showPercent(int percent);
    void showDone();
    void showFailure();

    bool uninstalling_;
    Work work_;
    ProgressValue progress_;
    std::thread worker_;
    std::string failure_;  // written by the worker before it sets workerDone_, read only after
    std::atomic<bool> workerDone_{false};
    QTimer timer_;
    QLabel* label_;
    QProgressBar* bar_;
    QPlainTextEdit* problem_;
    QPushButton* finish_;
};

}  // namespace setup
