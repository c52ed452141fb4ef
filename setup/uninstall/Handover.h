// The uninstaller's first phase hands over to a copy of itself: a running program's file is
// better not removed under it, so the copy in the temporary folder does the work and is
// deleted afterwards by a script.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace setup {

struct InstallState;

// What killed uninstallations left in the temporary folder (entered without following a link):
// the second phase's copy and its clean-up scripts; then the suite's temporary folders when
// that leaves them empty. A new installation starts with it.
void removeHandoverLeftovers(const InstallState& state);

// The temporary folder (created, private; not a link), or the Windows folder when it cannot
// be; "" if neither.
std::string handoverFolder(const InstallState& state);

// The folders a finished second phase running from folder leaves to remove when empty: the
// suite's own temporary chain (".../tessaly/tmp" and ".../tessaly"), which the first phase
// made; a temporary folder chosen elsewhere is the user's and stays.
std::vector<std::string> handoverFoldersToRemove(const InstallState& state, const std::string& folder);

// The second phase's last act: a script removes the running copy, then those folders. False
// when it could not be started.
bool removeSecondPhaseCopy(const InstallState& state);

// Copies the running program to handoverFolder() + "/uninstallsecond.exe" (replacing an older
// copy), waits a second for it to settle, and starts it with "/uninstallsecond" (after
// "--unattended" when asked) in that folder. The process id, or -1.
pid_t startSecondPhase(const InstallState& state, bool unattended, const char* selfPath = nullptr);

}  // namespace setup
