// The uninstaller's first phase hands over to a copy of itself: a running program's file is
// better not removed under it, so the copy in the temporary folder does the work and is
// deleted afterwards by a script.
#pragma once

#include <sys/types.h>

#include <string>

namespace setup {

struct InstallState;

// The temporary folder (created, private), or the Windows folder when it cannot be; "" if neither.
std::string handoverFolder(const InstallState& state);

// Copies the running program to handoverFolder() + "/uninstallsecond.exe" (replacing an older
// copy), waits a second for it to settle, and starts it with "/uninstallsecond" (after
// "--unattended" when asked) in that folder. The process id, or -1.
pid_t startSecondPhase(const InstallState& state, bool unattended, const char* selfPath = nullptr);

}  // namespace setup
