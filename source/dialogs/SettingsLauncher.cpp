#include "source/dialogs/SettingsLauncher.h"

#include <QGroupBox>
#include <QMessageBox>
#include <QWindow>

#include "source/dialogs/DialogUnits.h"
#include "source/dialogs/WaterDialog.h"

namespace source {

SettingsLauncher::SettingsLauncher(config& settings, DisplaySettingsOpener displaySettings, QWidget* parent,
                                   ListPickers pickers)
    : QDialog(parent), settings_(settings), displaySettings_(std::move(displaySettings)), pickers_(std::move(pickers)) {
    DialogUnits du = prepareDialog(this, "Rillmere Screensaver Settings", 201, 192);
    du.place(new QGroupBox(this), 7, 4, 187, 122);
    addButton("Water Settings", 26, 16, 150, [this] {
        WaterDialog dialog(settings_.water(), this);
        dialog.exec();
    });
    addButton("Mp3 Player Settings", 26, 43, 150, [this] { openList(settings_.music(), "Mp3 File List"); });
    addButton("Picture Settings", 26, 70, 150, [this] { openList(settings_.pictures(), "Picture list"); });
    addButton("Display Settings", 26, 97, 150, [this] {
        if (displaySettings_) displaySettings_(this);
    });
    du.place(new QGroupBox(this), 7, 132, 187, 52);
    addButton("OK", 26, 150, 65, [this] { accept(); })->setDefault(true);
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
}

QPushButton* SettingsLauncher::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

int runSettingsDialog(config& settings, uint64_t parentWindow, DisplaySettingsOpener displaySettings) {
    SettingsLauncher launcher(settings, std::move(displaySettings), nullptr);
    if (parentWindow) {
        // Owned by the desktop's settings window, so it stays above it.
        launcher.winId();
        if (QWindow* owner = QWindow::fromWinId(static_cast<WId>(parentWindow)))
            launcher.windowHandle()->setTransientParent(owner);
    }
    int result = launcher.exec() == QDialog::Accepted ? 1 : 0;
    if (result == 1) {
        if (config::SaveResult saved = settings.save(); !saved)
            QMessageBox::warning(&launcher, "Rillmere Screensaver Settings",
                                 QString("The settings could not be saved to %1 in %2:\n%3.")
                                     .arg(kSettingsFileName, QString::fromStdString(saved.folder),
                                          QString::fromStdString(saved.status.reason())));
    }
    return result;
}

}  // namespace source
