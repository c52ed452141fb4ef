// What can be known before an installation writes anything, so that the likely failures are
// told before there is anything to undo: the installation folder can be made (every existing
// part of its path is a folder, the deepest one lets us create in it) and its file system has
// room for the payload and the uninstaller. Files the payload replaces count as freed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace coms {
class PackFile;
}

namespace setup {

// What an installation into folder (title included) takes on its file system, in whole blocks:
// the payload's entries less the files they replace, the uninstaller (programBytes, its program
// part) and room for its log; and what is free there for an ordinary user, measured at the
// nearest existing folder (none when that cannot be told).
struct InstallSpace {
    uint64_t needed = 0;
    std::optional<uint64_t> free;
};
InstallSpace installSpace(const std::string& folder, const coms::PackFile& pack, uint64_t programBytes);

// Empty when the folder (the installation folder, title included) passes; else what is wrong,
// with the path and the system's reason. programBytes: the uninstaller's program part.
std::string preflightProblem(const std::string& folder, const coms::PackFile& pack, uint64_t programBytes);

}  // namespace setup
