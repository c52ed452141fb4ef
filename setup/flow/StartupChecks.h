// What must hold before an installation may begin, shared by the windowed and the unattended
// flows: a usable title, and a payload whose every entry is whole.
#pragma once

#include <string>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

// Empty when the installation may start, else the message to show.
std::string installProblem(const InstallState& state, const coms::PackFile& pack);

// The folder the target page proposes: the previous "installdir", else the install root + title.
std::string proposedInstallFolder(const InstallState& state);

}  // namespace setup
