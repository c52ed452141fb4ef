// The product's shortcuts, as Desktop Entry launchers named link name + ".desktop":
// "workshortcut:" lines in the installation folder, "startmenu:" lines in the folder named
// after the title under the menu's programs folder (when chosen), "desktopicon:" lines on the
// desktop (when chosen). The menu folder and the desktop are entered without following a link
// at their name. Each shortcut is logged before it is written, so the uninstaller's log never
// misses one; the first that cannot be written ends the step. Menu entries carry categories,
// so they land together in the desktop's menu.
#pragma once

#include <string>
#include <vector>

namespace setup {

struct InstallState;
struct ShortcutLine;

// What the launcher runs: a program target with its arguments split at blanks, or, for a
// document (no ".exe"/".scr" name and no execute bit), the desktop's opener with the document.
std::vector<std::string> launcherCommand(const std::string& targetPath, const std::string& arguments);

// The menu categories of an entry launching target (its path in the installation folder): a
// screen saver's own program, its uninstaller and its documents under the desktop settings;
// any other program of the payload (the suite's alarm clock) is a program of its own, and so
// are every product's entries when the product is no screen saver.
std::string menuCategories(const InstallState& state, const std::string& target);

// Empty when every shortcut was made, else what failed, with its path and the reason.
std::string makeShortcuts(const InstallState& state);

}  // namespace setup
