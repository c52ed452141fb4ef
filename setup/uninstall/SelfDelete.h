// The last act of an uninstaller copy: a small shell script, made with mkstemp in the
// temporary folder, that removes the copy's file once it can and then itself. It runs detached
// and idle; the program file's path reaches it as an argument, never as script text.
#pragma once

#include <string>
#include <vector>

namespace setup {

// The script's text: $1 is the file to remove (it retries for up to a minute); the folders
// after it are removed in order once the file and the script are gone, while they are empty.
const char* selfDeleteScript();

// Writes the script into folder and starts it for programPath, then emptyFolders. False when
// it could not be written or started (the program file then stays).
bool startSelfDelete(const std::string& programPath, const std::string& folder,
                     const std::vector<std::string>& emptyFolders = {});

}  // namespace setup
