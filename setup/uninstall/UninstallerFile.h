// The uninstaller left in the installation folder: the program part of the running installer
// (its bytes before its own pack), followed by a one-entry pack holding the install log as
// "install.log" (reserved2 1, totalSize the size of the whole file). "uninstall.exe", the name
// the shortcuts and the uninstall entry use, is a link to it.
#pragma once

#include <functional>
#include <string>

namespace setup {

// Creates folder + "/Uninstall.exe" and its "uninstall.exe" link, logs both (the log is then
// asked for, so it lists the uninstaller itself) and writes the file. selfPath null: the
// running program. False when the file could not be created or written whole.
bool writeUninstaller(const std::string& installFolder, const std::function<std::string()>& logText,
                      const char* selfPath = nullptr);

}  // namespace setup
