/*
 * Builds one group of controls per display from the settings passed in, and copies the controls
 * back into those settings when OK is pressed. The constructor fills rows_ in display order, so a
 * row, its display and its entry in settings_.screens share one index. The combo boxes carry their
 * meaning as item data, which accept reads back instead of the text. Cancel goes through
 * QDialog::reject and leaves the chosen values unwritten.
 */
#include "screensaver/dialogs/DisplaySettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "source/dialogs/DialogUnits.h"

namespace screensaver {

namespace {

const char* formatName(platform::ModeFormat format) {
    switch (format) {
    case platform::ModeFormat::R8G8B8: return "24-bit";
    case platform::ModeFormat::A8R8G8B8:
    case platform::ModeFormat::X8R8G8B8: return "32-bit";
    case platform::ModeFormat::R5G6B5:
    case platform::ModeFormat::X1R5G5B5: return "16-bit";
    case platform::ModeFormat::Unknown: break;
    }
    // An empty string, not null: fillModes looks at the first character to decide whether to add a
    // format at all.
    return "";
}

}  // namespace

// Both displays and settings are kept as references, so they must outlive the dialog, and the
// display list must not change while it is open.
DisplaySettingsDialog::DisplaySettingsDialog(const std::vector<platform::DisplayInfo>& displays,
                                             DisplaySettings& settings, QWidget* parent)
    : QDialog(parent), displays_(displays), settings_(settings) {
    setFont(source::DialogUnits::dialogFont());
    setWindowTitle("Display Settings");
    // Gives each display an entry before the loop below and accept index by display; added entries
    // hold the defaults, surplus ones are dropped. This happens even if the dialog is then
    // cancelled.
    settings_.screens.resize(displays.size());
    auto* layout = new QVBoxLayout(this);
    for (size_t i = 0; i < displays.size(); ++i) {
        const platform::DisplayInfo& display = displays[i];
        const ScreenSettings& current = settings_.screens[i];
        auto* group = new QGroupBox(QString("Screen %1: %2 (%3 x %4)")
                                        .arg(i + 1)
                                        .arg(QString::fromStdString(display.name))
                                        .arg(display.width)
                                        .arg(display.height),
                                    this);
        auto* form = new QFormLayout(group);
        Row row{new QCheckBox("Leave Black", group), new QCheckBox("Disable Hardware", group), new QComboBox(group)};
        row.leaveBlack->setChecked(current.leaveBlack);
        row.disableHardware->setChecked(current.disableHardware);
        row.disableHardware->setToolTip("Draw this screen with software rendering instead of the graphics card");
        fillModes(row.mode, display, current);
        form->addRow(row.leaveBlack);
        form->addRow(row.disableHardware);
        form->addRow("Full-screen mode", row.mode);
        layout->addWidget(group);
        rows_.push_back(row);
    }
    allSame_ = new QCheckBox("Use the first screen's settings on all screens", this);
    allSame_->setChecked(settings_.allScreensSame);
    allSame_->setEnabled(displays.size() > 1);
    layout->addWidget(allSame_);
    connect(allSame_, &QCheckBox::toggled, this, &DisplaySettingsDialog::followAllScreensSame);
    // The box was set before the signal was connected, so the rows' first enabled state has to be
    // applied by hand. It needs rows_ complete.
    followAllScreensSame();
    frameRate_ = new QComboBox(this);
    fillFrameRates();
    auto* rateRow = new QFormLayout;
    rateRow->addRow("Frame rate", frameRate_);
    layout->addLayout(rateRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so OK reaches the override below, which stores the settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void DisplaySettingsDialog::fillModes(QComboBox* box, const platform::DisplayInfo& display,
                                      const ScreenSettings& current) {
    // Being the first item, this becomes the current one, and mode m lands at box index m + 1.
    box->addItem("Desktop mode", -1);
    for (size_t m = 0; m < display.modes.size(); ++m) {
        const platform::DisplayMode& mode = display.modes[m];
        QString text = QString("%1 x %2").arg(mode.width).arg(mode.height);
        if (*formatName(mode.format)) text += QString(", ") + formatName(mode.format);
        if (mode.refreshRate) text += QString(", %1 Hz").arg(mode.refreshRate);
        box->addItem(text, static_cast<int>(m));
        // A saved format of 0 matches any format. The refresh rate is not compared, as
        // ScreenSettings holds none, so modes that differ only in it count as the same.
        bool chosen = current.width == static_cast<uint32_t>(mode.width) &&
                      current.height == static_cast<uint32_t>(mode.height) &&
                      (current.format == 0 || current.format == static_cast<uint32_t>(mode.format));
        // Index 0 means nothing has matched yet, so the first match wins. With 1024 x 768 and
        // format 0 saved, and modes 800 x 600, 1024 x 768 16-bit and 1024 x 768 32-bit, the second
        // mode is chosen, at box index 2.
        if (chosen && box->currentIndex() == 0) box->setCurrentIndex(box->count() - 1);
    }
}

void DisplaySettingsDialog::fillFrameRates() {
    frameRate_->addItem("Refresh rate", 0);
    for (uint32_t rate : kFrameRates) {
        frameRate_->addItem(QString("%1 frames a second").arg(rate), rate);
        // A saved rate that is not on the list matches nothing and leaves "Refresh rate" selected.
        if (rate == settings_.frameRate) frameRate_->setCurrentIndex(frameRate_->count() - 1);
    }
}

// Starts at row 1: the first screen's row stays editable because its settings are the ones that
// DisplaySettings::forDisplay then hands to all screens.
void DisplaySettingsDialog::followAllScreensSame() {
    bool same = allSame_->isChecked();
    for (size_t i = 1; i < rows_.size(); ++i)
        for (QWidget* w : {static_cast<QWidget*>(rows_[i].leaveBlack), static_cast<QWidget*>(rows_[i].disableHardware),
                           static_cast<QWidget*>(rows_[i].mode)})
            w->setEnabled(!same);
}

// The settings are stored before QDialog::accept ends the dialog, so they are complete when exec
// returns. Disabled rows are read as well, so the other screens keep their own choices while the
// first one's apply.
void DisplaySettingsDialog::accept() {
    settings_.allScreensSame = allSame_->isChecked();
    settings_.frameRate = frameRate_->currentData().toUInt();
    for (size_t i = 0; i < rows_.size(); ++i) {
        ScreenSettings& screen = settings_.screens[i];
        screen.leaveBlack = rows_[i].leaveBlack->isChecked();
        screen.disableHardware = rows_[i].disableHardware->isChecked();
        int mode = rows_[i].mode->currentData().toInt();
        if (mode < 0) {
            // Zero in all three is how the desktop's own mode is stored; fillModes then finds no
            // match and stays on its first item.
            screen.width = screen.height = screen.format = 0;
        } else {
            const platform::DisplayMode& chosen = displays_[i].modes[static_cast<size_t>(mode)];
            screen.width = static_cast<uint32_t>(chosen.width);
            screen.height = static_cast<uint32_t>(chosen.height);
            screen.format = static_cast<uint32_t>(chosen.format);
        }
    }
    QDialog::accept();
}

bool openDisplaySettings(ScreenSaverHost& host, QWidget* owner) {
    // The dialog edits the host's settings object itself, so nothing has to be copied back after
    // exec.
    DisplaySettingsDialog dialog(host.displays(), host.displaySettings(), owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace screensaver
