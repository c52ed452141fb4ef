// Editing XScreenSaver's preferences text (~/.xscreensaver) so that it runs our saver, and
// undoing exactly that edit.
//
// The file holds "name:<tabs>value" lines at the start of a line; a line ending in a backslash
// goes on in the next one, which is how the multi-line "programs:" value is written, one
// program a line ending in "\n\". The edit adds one program line first in that list (so its
// index is 0 whatever the rest holds, and the daemon's own entries merged after it keep
// theirs) and sets "mode:" to one and "selected:" to 0, replacing those lines whole. Every
// other byte stays as it was (a line of ours already in the list, from an earlier install, moves
// to the front rather than doubling); undoing removes the added line and puts the two lines back as
// they were, unless the user has chosen another mode or program since.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// What was there before the edit: the whole "mode:" and "selected:" lines, empty when absent.
struct XScreenSaverEdit {
    std::string programLine;  // the line added to "programs:", without its line end
    std::string oldMode;
    std::string oldSelected;
    bool addedProgramsList = false;  // there was no "programs:" at all
};

// The "programs:" line for a GL hack named title running program --root; empty when the
// title or path holds a quote, a backslash or a control character, which the file format or
// the daemon's shell would read as something else.
std::string xscreensaverProgramLine(std::string_view title, std::string_view program);

// The edited text; edit tells what to undo later. A "programs:" value on one line is left
// alone: the text comes back as it was, with edit.programLine empty.
std::string addToXScreenSaverPrefs(std::string_view text, const std::string& programLine, XScreenSaverEdit& edit);
std::string removeFromXScreenSaverPrefs(std::string_view text, const XScreenSaverEdit& edit);

// A preferences text made from the daemon's app-defaults file: its plain "*name:" resources,
// without the "*", continuation lines and all. The dialog's fonts and colours stay behind.
std::string xscreensaverPrefsFromDefaults(std::string_view appDefaults);

}  // namespace setup
