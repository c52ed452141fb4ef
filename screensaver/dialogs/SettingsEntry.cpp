// The configuration mode's dialog: the settings launcher, whose "Display Settings" button opens
// the host's dialog. SceneSaver has the launcher's save write the display settings too; this
// program draws the launcher's live preview.
#include <QApplication>

#include "screensaver/dialogs/SettingsEntry.h"

#include <cstdio>
#include <string>

#include "platform/display/WindowSystem.h"
#include "screensaver/dialogs/DisplaySettingsDialog.h"
#include "source/config.h"
#include "source/dialogs/SettingsLauncher.h"

namespace screensaver {

int runSettingsDialog(source::config& settings, ScreenSaverHost& host, uint64_t parentWindow, bool hasParent) {
    int argc = 1;
    char name[] = "rillmere";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        std::string why;
        if (!platform::windowSystemReachable(why)) {
            std::fprintf(stderr, "%s: %s\n", host.windowTitle().c_str(), why.c_str());
            return -1;
        }
        app = std::make_unique<QApplication>(argc, argv);
    }

    host.setDisplaySettingsDialog(
        [](ScreenSaverHost& h, uint64_t) { return openDisplaySettings(h, QApplication::activeModalWidget()); });
    source::runSettingsDialog(
        settings, hasParent ? parentWindow : 0, [&host](QWidget*) { host.openDisplaySettingsDialog(0); },
        QCoreApplication::applicationFilePath());
    return 0;
}

}  // namespace screensaver
