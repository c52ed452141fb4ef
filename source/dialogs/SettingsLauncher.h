// "Rillmere Screensaver Settings": the launcher with one button per settings group. Each
// group's dialog edits the live settings tree; only the launcher's OK saves it. A save that
// fails says why and leaves the launcher open, edits and all, so the user can fix the cause and
// press OK again; a file another program changed meanwhile is reloaded or overwritten as the
// user chooses. Closing a list dialog warns when the lists come near what the settings file can
// hold. On X11 a live preview beside the buttons shows the water and pictures being edited.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <cstdint>
#include <functional>

#include "source/config.h"
#include "source/dialogs/ListDialog.h"
#include "source/dialogs/LivePreview.h"

namespace source {

// Opens the host's display-settings dialog over the given owner.
using DisplaySettingsOpener = std::function<void(QWidget* owner)>;

class SettingsLauncher : public QDialog {
    Q_OBJECT
public:
    SettingsLauncher(config& settings, DisplaySettingsOpener displaySettings, QWidget* parent,
                     ListPickers pickers = ListPickers::system());

    QPushButton* button(const QString& text) const;
    // Adds the live preview drawn by the saver program, where the window system allows one;
    // the preview, or null when there is none.
    LivePreview* addLivePreview(const QString& saverProgram);

    // Saves the settings, asking or telling the user what stands in the way; true when all
    // was written.
    bool saveSettings();

private:
    QPushButton* addButton(const QString& text, int left, int top, int width, std::function<void()> action);
    void openList(configfilelist& section, const QString& caption);
    void refreshPreview();

    config& settings_;
    DisplaySettingsOpener displaySettings_;
    ListPickers pickers_;
    QString lastFolder_;  // where "Add Directory" opens next in this run
    LivePreview* preview_ = nullptr;
};

// The configuration entry: shows the launcher over the parent window (an X11 window id, 0 for
// none), first telling what the settings' load found damaged or could not read. OK saves and
// closes; Cancel closes without saving.
// saverProgram, when given, draws the live preview.
// Answers the launcher's result, 1 for OK and 0 for Cancel.
int runSettingsDialog(config& settings, uint64_t parentWindow, DisplaySettingsOpener displaySettings,
                      const QString& saverProgram = {});

}  // namespace source
