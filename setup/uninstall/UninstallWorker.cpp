/*
 * Runs the uninstallation in order: the logged files and folders, the login starts, then the
 * registry entries, with progress reported through the global hook.
 */
#include "setup/uninstall/UninstallWorker.h"

#include "coms/pack/PackFile.h"
#include "setup/params/InstallState.h"
#include "setup/shell/RegistryEntries.h"
#include "setup/uninstall/LogUndo.h"
#include "setup/uninstall/LoginStarts.h"

namespace setup {

std::vector<std::string> runUninstallWorker(const InstallState& state, const std::function<void(float)>& progress) {
    coms::ProgressHook = progress;
    coms::LogHook = nullptr;
    const OwnedFolders owned = ownedFolders(state);
    std::vector<std::string> skipped = undoInstallLog(state.parameterText, owned);
    removeLoginStartsInto(state.folders.autostart, owned.chosen);
    removeRegistryEntries(state);
    if (coms::ProgressHook) coms::ProgressHook(1.1f);
    // Cleared so that nothing calls the caller's function after the return.
    coms::ProgressHook = nullptr;
    return skipped;
}

}  // namespace setup
