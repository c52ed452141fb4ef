// What a script can ask of an installer's payload without installing it: its entries, a check
// of its integrity, or its files unpacked into a folder of the script's choosing with no
// registration, shortcuts, saver copy or uninstaller. None opens a window; each answers with
// an exit status (0 done, 1 refused or failed) and writes problems to stderr.
#pragma once

#include <cstdio>
#include <string>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

// One line per entry the installation would make: its size (or "dir") and its path.
int listPayload(const coms::PackFile& pack, std::FILE* out);

// The checks an installation makes before it writes anything, digest included.
int checkPayload(const InstallState& state, const coms::PackFile& pack, bool quiet);

// The payload's tree into folder (+ "/" + title unless folder ends in it).
int extractPayloadOnly(const InstallState& state, coms::PackFile& pack, const std::string& folder, bool quiet);

}  // namespace setup
