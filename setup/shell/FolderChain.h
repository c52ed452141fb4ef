// Creating a folder with every missing parent, logging each folder created so the uninstaller
// can remove exactly those again; and entering the folders outside the installation folder
// that the installer writes entries into (the menu folder, the desktop, the programs folder,
// the screen savers', the temporary one) without following a link at their own name, so a link
// put in their place never leads a write elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "coms/pack/FolderFiles.h"

namespace setup {

// Walks an absolute path from "/": existing leading folders are skipped; from the first missing
// component on each prefix is created and logged as "Makedir:" (intermediate prefixes end with
// "/", the last is the full path). Stops at the first folder that cannot be created. Empty
// when the whole folder exists at the end, else what failed, with its path and the reason.
std::string createFolderChain(std::string_view folder);

// The path without trailing separators ("/" stays "/"), "\" read as "/".
std::string normalizedFolder(std::string_view folder);

// The folder, made as above when missing and opened through its parent, refused when it is a
// link. An invalid Fd and problem set on failure.
coms::pack_io::Fd enterOwnedFolder(const std::string& folder, std::string& problem);

// Writes bytes as the file path names inside the open folder, whole or not at all, with mode
// (the umask aside), replacing a file or a link of that name; its sum is logged first. Empty,
// or what failed.
std::string writeEntryAt(int folder, const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace setup
