// The uninstaller left in the installation folder: the program part of the running installer
// (its bytes before its own pack), followed by a one-entry pack holding the install log as
// "install.log" (reserved2 1, totalSize the size of the whole file). "uninstall.exe", the name
// the shortcuts and the uninstall entry use, is a link to it.
//
// It is made before anything else is installed and its log grows as the installation goes:
// each piece of log text is written after the log's end before the entry's checksum, its size
// and the head's totalSize are raised to cover it, so the file is a whole uninstaller listing every
// line written so far at any moment a process could be killed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "coms/pack/PackIo.h"

namespace setup {

class UninstallerFile {
public:
    using LogSoFar = std::function<std::string()>;
    // Creates folder + "/Uninstall.exe" carrying the log so far (after the lines for itself
    // and its "uninstall.exe" link, logged before they exist), then the link. selfPath null:
    // the running program. False when the file could not be made whole.
    bool create(const std::string& installFolder, const char* selfPath = nullptr, const LogSoFar& logSoFar = nullptr);
    // Appends text to the embedded log. False when it could not be written.
    bool append(std::string_view text);
    // Closes the file, which must happen before any process is started: a child still holding
    // it open for writing, even for the moment before its exec, makes it unrunnable. False when
    // a late write error shows.
    bool finish();

private:
    coms::pack_io::Fd file_;
    uint64_t packStart_ = 0;
    uint64_t logSize_ = 0;
    uint32_t checksum_ = 0;
};

// The log carried by the uninstaller of a folder, "" when there is none (a link is not read).
std::string installedLog(const std::string& installFolder);

}  // namespace setup
