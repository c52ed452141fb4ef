// The licence page: the payload's license.txt read-only, "Next" enabled exactly while
// "I agree" is checked.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

class LicencePage : public QDialog {
public:
    LicencePage(const InstallState& state, coms::PackFile& pack, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return text_; }
    QCheckBox* agree() const { return agree_; }
    QPushButton* next() const { return next_; }
    QPushButton* cancel() const { return cancel_; }

private:
    QPlainTextEdit* text_;
    QCheckBox* agree_;
    QPushButton* next_;
    QPushButton* cancel_;
};

}  // namespace setup
