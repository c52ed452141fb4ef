// The target page: where to install (the previous folder or the default one, "Browse" for
// another), the desktop and menu choices and, for a screen saver, whether to make it the
// current one. "Install" stores the choices in the install state. Below the folder it shows
// the space the installation needs and the space free there (updated as the folder changes),
// and a warning when the product's program is running as the page opens.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

class TargetPage : public QDialog {
public:
    TargetPage(InstallState& state, const coms::PackFile& pack, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QLineEdit* folder() const { return folder_; }
    QPushButton* browse() const { return browse_; }
    QPushButton* install() const { return install_; }
    QPushButton* back() const { return back_; }
    QPushButton* cancel() const { return cancel_; }
    QCheckBox* desktop() const { return desktop_; }
    QCheckBox* startMenu() const { return startMenu_; }
    QCheckBox* custom() const { return custom_; }
    QLabel* space() const { return space_; }
    QLabel* running() const { return running_; }

private:
    void chooseFolder();
    void acceptChoices();
    void showSpace();

    InstallState& state_;
    const coms::PackFile& pack_;
    uint64_t programBytes_;  // the uninstaller's program part, as the installation will count it
    QLabel* label_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QPushButton* install_;
    QPushButton* back_;
    QPushButton* cancel_;
    QCheckBox* desktop_;
    QCheckBox* startMenu_;
    QCheckBox* custom_;
    QLabel* space_;
    QLabel* running_;
};

}  // namespace setup
