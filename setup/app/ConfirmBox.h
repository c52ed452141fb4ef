// The confirmation box that opens the builder and uninstaller modes: one line of text,
// "OK" and "Cancel", the caption as title.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace setup {

class ConfirmBox : public QDialog {
public:
    ConfirmBox(const QString& caption, const QString& text, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QPushButton* ok() const { return ok_; }
    QPushButton* cancel() const { return cancel_; }

private:
    QLabel* label_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace setup
