// Desktop Entry files: the desktop's launchers, standing in for shell links.
//
// A launcher names a program and its arguments (Exec, quoted by the Desktop Entry rules so any
// path or argument survives), its working folder (Path), a description (Comment), an icon and
// optionally menu categories and the desktops it is shown in. Files are written whole through a temporary file and renamed,
// executable so file managers accept them as launchers on the desktop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DesktopEntry {
    std::string name;
    std::vector<std::string> exec;  // program first, then its arguments
    std::string path;
    std::string comment;
    std::string icon;
    std::string categories;  // e.g. "Screensaver;", empty for none
    std::string onlyShowIn;  // e.g. "MATE;XFCE;", which a reserved category requires
};

// The Exec value for an argument vector: reserved characters quoted, "%" doubled, and the
// value escaped as a desktop-file string.
std::string execLine(const std::vector<std::string>& argv);

// The program an Exec value written by execLine starts (its first argument, unquoted); "" when
// the value holds none or its quoting is broken.
std::string execProgram(std::string_view value);

// The whole file text.
std::string desktopEntryText(const DesktopEntry& entry);

// Writes the entry to file; false when it could not be written whole (nothing is left then).
bool writeDesktopEntry(const std::string& file, const DesktopEntry& entry);

}  // namespace platform
