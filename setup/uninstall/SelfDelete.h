// The last act of an uninstaller copy: a small shell script, made with mkstemp in the
// temporary folder, that removes the copy's file once it can and then itself. It runs detached
// and idle; the program file's path reaches it as an argument, never as script text.
#pragma once

#include <string>

namespace setup {

// The script's text: $1 is the file to remove; it retries for up to a minute.
const char* selfDeleteScript();

// Writes the script into folder and starts it for programPath. False when it could not be
// written or started (the program file then stays).
bool startSelfDelete(const std::string& programPath, const std::string& folder);

}  // namespace setup
