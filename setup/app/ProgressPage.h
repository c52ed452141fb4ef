// The progress page: runs one worker thread (install or uninstall) and shows its progress,
// polled every 20 ms from the shared percent. When the worker reports its end (110 %), the bar
// shows 100 and "Finish" appears five seconds later; the page stays responsive meanwhile.
// The page cannot be closed while the worker runs, so no flow ends under a running copy.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "setup/install/ProgressValue.h"

namespace setup {

class ProgressPage final : public QDialog {
public:
    using Work = std::function<void(const std::function<void(float)>& progress)>;

    ProgressPage(const QString& caption, bool uninstalling, Work work, QWidget* parent = nullptr);
    ~ProgressPage() override;

    QLabel* label() const { return label_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* finish() const { return finish_; }

    static constexpr int kTickMs = 20;
    static constexpr int kFinishDelayMs = 5000;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void tick();

    bool uninstalling_;
    Work work_;
    ProgressValue progress_;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    QTimer timer_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* finish_;
};

}  // namespace setup
