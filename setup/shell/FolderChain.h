// Creating a folder with every missing parent, logging each folder created so the uninstaller
// can remove exactly those again.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// Walks an absolute path from "/": existing leading folders are skipped; from the first missing
// component on each prefix is created and logged as "Makedir:" (intermediate prefixes end with
// "/", the last is the full path). Stops at the first folder that cannot be created. True when
// the whole folder exists at the end.
bool createFolderChain(std::string_view folder);

// The path without trailing separators ("/" stays "/"), "\" read as "/".
std::string normalizedFolder(std::string_view folder);

}  // namespace setup
