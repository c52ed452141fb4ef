// The product's shortcuts, as Desktop Entry launchers named link name + ".desktop":
// "workshortcut:" lines in the installation folder, "startmenu:" lines in the folder named
// after the title under the menu's programs folder (when chosen), "desktopicon:" lines on the
// desktop (when chosen). The menu folder is logged whether or not it could be made, each
// shortcut whether or not it could be written, so the uninstaller's log never misses one.
#pragma once

#include <string>
#include <vector>

namespace setup {

struct InstallState;
struct ShortcutLine;

// What the launcher runs: a program target with its arguments split at blanks, or, for a
// document (no ".exe"/".scr" name and no execute bit), the desktop's opener with the document.
std::vector<std::string> launcherCommand(const std::string& targetPath, const std::string& arguments);

void makeShortcuts(const InstallState& state);

}  // namespace setup
