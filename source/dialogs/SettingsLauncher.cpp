#include "source/dialogs/SettingsLauncher.h"

#include <QGroupBox>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include "source/dialogs/DialogUnits.h"
#include "source/dialogs/WaterDialog.h"

namespace source {

namespace {

constexpr const char* kTitle = "Rillmere Screensaver Settings";
constexpr int kWidth = 201, kHeight = 192;
// The preview's place right of the buttons, in dialog units; it has the 4:3 shape of a screen.
constexpr int kPreviewLeft = 200, kPreviewTop = 8, kPreviewWidth = 164;

QString registryTrouble(platform::RegStatus status) {
    switch (status) {
    case platform::RegStatus::Busy: return "another program holds the registry locked; try again in a moment";
    case platform::RegStatus::NotFound: return "it was lost with the damaged registry; installing again sets it";
    default: return "the registry cannot be read or written";
    }
}

}  // namespace

SettingsLauncher::SettingsLauncher(config& settings, DisplaySettingsOpener displaySettings, QWidget* parent,
                                   ListPickers pickers)
    : QDialog(parent), settings_(settings), displaySettings_(std::move(displaySettings)), pickers_(std::move(pickers)) {
    DialogUnits du = prepareDialog(this, kTitle, kWidth, kHeight);
    du.place(new QGroupBox(this), 7, 4, 187, 122);
    addButton("Water Settings", 26, 16, 150, [this] {
        WaterDialog dialog(settings_.water(), this);
        dialog.exec();
        refreshPreview();
    });
    addButton("Mp3 Player Settings", 26, 43, 150, [this] { openList(settings_.music(), "Mp3 File List"); });
    addButton("Picture Settings", 26, 70, 150, [this] { openList(settings_.pictures(), "Picture list"); });
    addButton("Display Settings", 26, 97, 150, [this] {
        if (displaySettings_) displaySettings_(this);
    });
    du.place(new QGroupBox(this), 7, 132, 187, 52);
    addButton("OK", 26, 150, 65, [this] {
        if (saveSettings()) accept();
    })->setDefault(true);
    addButton("Cancel", 111, 150, 65, [this] { reject(); });
}

QPushButton* SettingsLauncher::addButton(const QString& text, int left, int top, int width,
                                         std::function<void()> action) {
    auto* button = new QPushButton(text, this);
    // Enter presses the button that has the focus; OK stays the default otherwise.
    button->setAutoDefault(true);
    DialogUnits(font()).place(button, left, top, width, 20);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

void SettingsLauncher::openList(configfilelist& section, const QString& caption) {
    ListDialog dialog(section, caption, lastFolder_, this, pickers_);
    dialog.exec();
    refreshPreview();
    if (size_t bytes = 0; settings_.nearSizeLimit(bytes))
        QMessageBox::warning(this, kTitle,
                             QString("The picture and music lists now take %1 MiB of the %2 MiB the settings file can "
                                     "hold; past that they cannot be saved. Remove some entries, or add folders "
                                     "in place of their files.")
                                 .arg(bytes >> 20)
                                 .arg(config::kSettingsFileLimit >> 20));
}

bool SettingsLauncher::saveSettings() {
    config::SaveResult saved = settings_.save();
    if (saved.changedOnDisk) {
        QMessageBox ask(
            QMessageBox::Warning, kTitle,
            QString("%1 in %2 was saved by another settings dialog or program since these settings were loaded.")
                .arg(kSettingsFileName, QString::fromStdString(saved.folder)),
            QMessageBox::NoButton, this);
        ask.setInformativeText("Reload it and drop the changes made here, or overwrite it with these settings?");
        QPushButton* reload = ask.addButton("Reload", QMessageBox::AcceptRole);
        QPushButton* overwrite = ask.addButton("Overwrite", QMessageBox::DestructiveRole);
        ask.addButton(QMessageBox::Cancel);
        ask.exec();
        if (ask.clickedButton() == reload) {
            settings_.reload();
            refreshPreview();
        }
        if (ask.clickedButton() != overwrite) return false;
        saved = settings_.save(true);
    }
    QStringList troubles;
    if (saved.installFolder != platform::RegStatus::Ok)
        troubles << QString(
                        "The settings could not be saved: the install folder could not be read from the registry "
                        "(%1).")
                        .arg(registryTrouble(saved.installFolder));
    else if (!saved)
        troubles << QString("The settings could not be saved to %1 in %2:\n%3.")
                        .arg(kSettingsFileName, QString::fromStdString(saved.folder),
                             QString::fromStdString(saved.status.reason()));
    if (saved.installFolder == platform::RegStatus::Ok && saved.displaySettings != platform::RegStatus::Ok)
        troubles << QString("The display settings could not be saved: %1.%2")
                        .arg(registryTrouble(saved.displaySettings), saved ? " The other settings were saved." : "");
    QString trouble = troubles.join("\n\n");
    if (trouble.isEmpty()) return true;
    QMessageBox::warning(this, kTitle, trouble + "\n\nNothing is lost: press OK again to retry, or Cancel to leave.");
    return false;
}

LivePreview* SettingsLauncher::addLivePreview(const QString& saverProgram) {
    if (preview_ || saverProgram.isEmpty() || !LivePreview::available()) return preview_;
    DialogUnits du(font());
    setFixedSize(du.x(kPreviewLeft + kPreviewWidth + 7), du.y(kHeight));
    preview_ = new LivePreview(saverProgram, this);
    const int width = du.x(kPreviewWidth);
    preview_->setGeometry(du.x(kPreviewLeft), du.y(kPreviewTop), width, width * 3 / 4);
    refreshPreview();
    return preview_;
}

void SettingsLauncher::refreshPreview() {
    if (!preview_) return;
    const std::vector<uint8_t> bytes = settings_.saveSections();
    preview_->showSettings(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QPushButton* SettingsLauncher::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

int runSettingsDialog(config& settings, uint64_t parentWindow, DisplaySettingsOpener displaySettings,
                      const QString& saverProgram) {
    SettingsLauncher launcher(settings, std::move(displaySettings), nullptr);
    launcher.addLivePreview(saverProgram);
    if (parentWindow) {
        // Owned by the desktop's settings window, so it stays above it.
        launcher.winId();
        if (QWindow* owner = QWindow::fromWinId(static_cast<WId>(parentWindow)))
            launcher.windowHandle()->setTransientParent(owner);
    }
    if (!settings.notices().empty()) {
        QStringList told;
        for (const std::string& notice : settings.notices()) told << QString::fromStdString(notice);
        QTimer::singleShot(0, &launcher,
                           [&launcher, text = told.join("\n\n")] { QMessageBox::warning(&launcher, kTitle, text); });
    }
    return launcher.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace source
