// "Display Settings": per display, whether it stays black, whether it draws in software, and
// its full-screen mode; whether the first display's choice applies to all; and the frame rate
// of every screen ("Refresh rate", 60, 30 or 20 frames a second). Edits the
// host's settings in memory on OK; they reach the registry when the launcher saves.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <vector>

#include "screensaver/host/ScreenSaverHost.h"

namespace screensaver {

class DisplaySettingsDialog final : public QDialog {
    Q_OBJECT
public:
    DisplaySettingsDialog(const std::vector<platform::DisplayInfo>& displays, DisplaySettings& settings,
                          QWidget* parent);

    void accept() override;

    QCheckBox* allScreensSameBox() const { return allSame_; }
    QCheckBox* leaveBlackBox(size_t display) const { return rows_[display].leaveBlack; }
    QCheckBox* disableHardwareBox(size_t display) const { return rows_[display].disableHardware; }
    QComboBox* modeBox(size_t display) const { return rows_[display].mode; }
    QComboBox* frameRateBox() const { return frameRate_; }

private:
    struct Row {
        QCheckBox* leaveBlack;
        QCheckBox* disableHardware;
        QComboBox* mode;  // item data: index into the display's modes, -1 the desktop's own
    };
    void fillModes(QComboBox* box, const platform::DisplayInfo& display, const ScreenSettings& current);
    void followAllScreensSame();
    void fillFrameRates();

    const std::vector<platform::DisplayInfo>& displays_;
    DisplaySettings& settings_;
    QCheckBox* allSame_;
    QComboBox* frameRate_;  // item data: frames a second, 0 the refresh rate
    std::vector<Row> rows_;
};

// Opens the dialog over the host's displays and settings; true when the user pressed OK.
bool openDisplaySettings(ScreenSaverHost& host, QWidget* owner);

}  // namespace screensaver
