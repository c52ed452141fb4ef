// The windowed flow of every mode: the requirement warning, the uninstaller's hand-over before
// any window, then the backdrop and the mode's pages and boxes. Answers the exit status.
#pragma once

class QWidget;

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

// Licence page, target page, Back between them: true when the user chose Install.
bool runInstallPages(InstallState& state, coms::PackFile& pack, QWidget* parent);

int runInteractive(InstallState& state, coms::PackFile& pack);

}  // namespace setup
