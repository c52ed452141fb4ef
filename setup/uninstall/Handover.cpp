/*
 * Copies the running uninstaller into another folder, starts the copy as the second phase, and at
 * the end has that copy and its folders removed. startSecondPhase runs in the first process,
 * removeSecondPhaseCopy in the copy. They share no state: the second phase works out the folder
 * again from its own executable's path.
 */
#include "setup/uninstall/Handover.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/fs/files.h"
#include "platform/shell/Process.h"
#include "setup/files/FileCopy.h"
#include "setup/params/InstallState.h"
#include "setup/uninstall/SelfDelete.h"

namespace setup {
namespace {

bool makeFolders(const std::string& folder) {
    // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the root slash. New folders are
    // private, existing ones keep their mode. EEXIST is also reported for a plain file, hence the
    // directory check at the end.
    for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        std::string prefix = folder.substr(0, cut);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (cut == std::string::npos) break;
    }
    return platform::isDirectory(folder);
}

}  // namespace

std::string handoverFolder(const InstallState& state) {
    if (makeFolders(state.folders.temp)) return state.folders.temp;
    if (platform::isDirectory(state.folders.windows)) return state.folders.windows;
    return {};
}

std::vector<std::string> handoverFoldersToRemove(const InstallState& state, const std::string& folder) {
    const std::string& temp = state.folders.temp;
    // The paths are compared as text, so a copy that ran from the Windows folder leaves nothing to
    // remove. The inner folder comes first, because its parent cannot be empty before it is gone.
    if (folder != temp || !temp.ends_with("/tessaly/tmp")) return {};
    return {temp, platform::parentFolder(temp)};
}

bool removeSecondPhaseCopy(const InstallState& state) {
    const std::string self = platform::selfExecutable();
    const std::string folder = platform::parentFolder(self);
    return startSelfDelete(self, folder, handoverFoldersToRemove(state, folder));
}

pid_t startSecondPhase(const InstallState& state, bool unattended, const char* selfPath) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    const std::string folder = handoverFolder(state);
    if (self.empty() || folder.empty()) return -1;
    const std::string copy = folder + "/uninstallsecond.exe";
    // Joining a single file is a plain copy, and mode 0700 makes it executable for its owner. A
    // failure up to here returns -1 with nothing started.
    if (!joinFilesInto({self}, copy, 0700)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::vector<std::string> argv{copy};
    if (unattended) argv.push_back("--unattended");
    argv.push_back("/uninstallsecond");
    platform::SpawnOptions options;
    options.workingFolder = folder;
    options.detached = !unattended;
    return platform::spawnProcess(argv, options);
}

}  // namespace setup
