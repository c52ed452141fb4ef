/*
 * Lets the user choose the folder and options, and ends with a page result that tells the caller
 * where to go next. The folder field is the centre: typing in it or picking a folder changes its
 * text, which recomputes the space line. The install state is written in acceptChoices alone,
 * after the folder has passed its check, so leaving by Back or Cancel keeps the state as it was.
 */
#include "setup/app/TargetPage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "setup/app/PageLayout.h"
#include "setup/app/PickerHistory.h"
#include "setup/app/Pages.h"
#include "setup/app/TargetFacts.h"
#include "platform/fs/files.h"
#include "setup/files/FileCopy.h"
#include "setup/flow/StartupChecks.h"
#include "setup/install/InstallWorker.h"
#include "setup/install/Preflight.h"
#include "setup/params/InstallState.h"

namespace setup {

// The program part is measured once here, because showSpace runs at every change of the folder
// text and would otherwise read the executable again each time.
TargetPage::TargetPage(InstallState& state, const coms::PackFile& pack, QWidget* parent)
    : QDialog(parent),
      state_(state),
      pack_(pack),
      programBytes_(programPartSize(platform::selfExecutable())),
      label_(new QLabel("Install the program to", this)),
      folder_(new QLineEdit(this)),
      browse_(new QPushButton("Browse", this)),
      install_(new QPushButton("Install", this)),
      back_(new QPushButton("Back", this)),
      cancel_(new QPushButton("Cancel", this)),
      desktop_(new QCheckBox("Place an icon on desktop", this)),
      startMenu_(new QCheckBox("Add short cuts to start menu", this)),
      custom_(new QCheckBox("Custom", this)),
      space_(new QLabel(this)),
      running_(new QLabel(this)) {
    const QString caption = QString::fromStdString(state.caption);
    preparePage(*this, 320, 201, caption);
    label_->setText(
        QString::asprintf("Install %s %s", state.title.value_or("").c_str(), state.versionText.value_or("").c_str()));
    folder_->setText(QString::fromStdString(proposedInstallFolder(state)));
    desktop_->setChecked(true);
    startMenu_->setChecked(true);
    // The third box has a meaning for a screen saver alone; for other products it stays hidden and
    // its value is never read.
    if (state.screensaver) {
        custom_->setText("Set as defaut screensaver");
        custom_->setChecked(true);
    } else {
        custom_->hide();
    }
    install_->setDefault(true);
    const std::string title = state.title.value_or("");
    running_->setText(QString::fromStdString(title + " is running now: it runs its old version until it is started "
                                                     "again. Close it to install cleanly."));
    running_->setWordWrap(true);
    // Looked up once, for the proposed folder; choosing another folder later does not repeat the
    // search.
    running_->setVisible(anyRunning(productPrograms(state, installationFolder(proposedInstallFolder(state), title))));
    // The folder text was set before textChanged was connected, so the first space line needs this
    // direct call.
    showSpace();

    connect(folder_, &QLineEdit::textChanged, this, &TargetPage::showSpace);
    connect(browse_, &QPushButton::clicked, this, &TargetPage::chooseFolder);
    connect(install_, &QPushButton::clicked, this, &TargetPage::acceptChoices);
    connect(back_, &QPushButton::clicked, this, [this] { done(kPageBack); });
    // kPageCancel is 0, the same value as QDialog::Rejected, so Escape and closing the window
    // answer as Cancel does.
    connect(cancel_, &QPushButton::clicked, this, [this] { done(kPageCancel); });

    auto* row = new QHBoxLayout;
    row->addWidget(folder_, 1);
    row->addWidget(browse_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(install_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addLayout(row);
    layout->addWidget(space_);
    layout->addWidget(desktop_);
    layout->addWidget(startMenu_);
    layout->addWidget(custom_);
    layout->addWidget(running_);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TargetPage::showSpace() {
    // The space is measured for the folder the installation would really use, derived from the
    // typed text and the title, not for the typed text itself.
    const std::string folder = installationFolder(folder_->text().toStdString(), state_.title.value_or(""));
    const InstallSpace space = installSpace(folder, pack_, programBytes_);
    space_->setText(QString::fromStdString(spaceText(space.needed, space.free)));
}

void TargetPage::chooseFolder() {
    QString chosen;
    {
        // The inner block ends this object's life as soon as the picker has closed, so the
        // settings file is restored before the page goes on.
        PickerHistoryKept kept;
        chosen =
            QFileDialog::getExistingDirectory(nullptr, "select directory", folder_->text(), QFileDialog::ShowDirsOnly);
    }
    // A cancelled picker returns an empty string, which must not wipe the folder already entered.
    if (!chosen.isEmpty()) folder_->setText(chosen);
}

void TargetPage::acceptChoices() {
    const std::string chosen = folder_->text().left(static_cast<int>(kMaxPath)).toStdString();
    // The check takes the derived installation folder, while the state below receives the folder
    // as chosen. Code that reads installFolder has to derive the final folder the same way.
    const std::string problem = folderProblem(installationFolder(chosen, state_.title.value_or("")), pack_);
    if (!problem.empty()) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(problem));
        // The page stays open with all its entries, so the user can correct the folder and try
        // again.
        return;
    }
    state_.installFolder = chosen;
    state_.desktopChoice = desktop_->isChecked();
    state_.startMenuChoice = startMenu_->isChecked();
    if (state_.screensaver) state_.setScreensaver = custom_->isChecked();
    done(kPageInstall);
}

}  // namespace setup
