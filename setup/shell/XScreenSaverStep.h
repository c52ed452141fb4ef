// "Set as defaut screensaver" for XScreenSaver users: where the daemon is installed, the saver
// is added to ~/.xscreensaver as a GL hack and selected (XScreenSaverPrefs), the file made
// from the daemon's defaults when there is none. The install log records the edit in lines of
// its own, each a key and a value:
//   "Xscreensaver:" the file, "Xscreensaverprogram:" the added line, "Xscreensavermode:" and
//   "Xscreensaverselected:" the lines it replaced (empty: there were none), and
//   "Xscreensaverlist:" 1 when the whole "programs:" list was ours, "Xscreensavermade:" 1
//   when the file was.
// The uninstaller undoes it from those lines, and only in the current user's own file. Both
// remove the file's temporary copies that an edit killed before it was renamed left behind.
#pragma once

#include <string>
#include <string_view>

namespace setup {

struct InstallState;

// The current user's preferences file: $HOME/.xscreensaver.
std::string xscreensaverPrefsFile();

// The step of the install flow; does nothing when xscreensaver is not on PATH.
void selectInXScreenSaver(const InstallState& state);

// Adds programLine to file (made from defaultsFile, or empty, when missing) and logs the edit.
// False, with the file as it was, when it is not a regular file or cannot be replaced.
bool addToXScreenSaverFile(const std::string& file, const std::string& defaultsFile, const std::string& programLine);

// Undoes what the log's lines record; lines naming another file than the user's are ignored.
// A file the installer made goes when nothing but the daemon's defaults is left in it.
void undoXScreenSaverLines(std::string_view log);
void undoXScreenSaverLines(std::string_view log, const std::string& defaultsFile);

}  // namespace setup
