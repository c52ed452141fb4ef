// Undoing an install log, last line first, so files go before the folders holding them and
// subfolders before their parents; a folder that still holds something (a file the user
// added) stays, and so do its parents.
//
// The log is outside input: only "Makedir:" and "Copyfile:" lines with an absolute path free
// of ".." are acted on; a "Copyfile:" path is unlinked without following a link at its end and
// never if it is a folder; a "Makedir:" path is removed only when it is a real, empty folder;
// and nothing is reached through a folder the installation created that has become a link.
// The first line (the title) is never looked at. Failures are ignored.
#pragma once

#include <string_view>

namespace setup {

void undoInstallLog(std::string_view log);

}  // namespace setup
