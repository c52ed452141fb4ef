// Shortcut lines of the parameter text: key, then four fields each opened by "$" (target,
// link name, description, arguments) and a closing "$". A field runs to the next "$", which
// opens the following field; the search for it is not bound to the line, so a field may take
// text from the next line. "%name%" is a macro: appexe -> title + ".exe", app and title ->
// the title (any case); any other name stands for itself. "%" also closes at "$", consuming it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct InstallState;

struct ShortcutLine {
    std::string target;    // relative to the installation folder
    std::string linkName;  // file name of the shortcut without extension
    std::string description;
    std::string arguments;  // as written, e.g. " /s"
};

// Every occurrence of key in the text, in text order, that opens four fields. A field longer
// than 259 characters after expansion drops its line.
std::vector<ShortcutLine> shortcutLines(std::string_view text, std::string_view key, const InstallState& state);

}  // namespace setup
