/*
 * Runs the uninstaller's work from a copy of the running program and clears that copy away
 * afterwards. startSecondPhase chooses a folder, writes the copy there and spawns it; once its
 * work is done, the copy calls removeSecondPhaseCopy, which leaves the deletion to a script.
 * removeHandoverLeftovers clears up after runs that never got that far. Both clean-up paths take
 * the folders they may remove from handoverFoldersToRemove.
 */
#include "setup/uninstall/Handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "coms/pack/FolderFiles.h"
#include "platform/fs/files.h"
#include "platform/shell/Process.h"
#include "setup/files/FileCopy.h"
#include "setup/params/InstallState.h"
#include "setup/uninstall/SelfDelete.h"

namespace setup {
namespace {

constexpr const char* kCopyName = "uninstallsecond.exe";

// Made private when missing; false when it is not a real folder (a link in its place is not
// followed).
bool makeFolders(const std::string& folder) {
    // Starts after the leading slash, so "/a/b" makes "/a" and then "/a/b". An existing prefix of
    // whatever kind passes as EEXIST; the lstat at the end decides for the last component.
    for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        std::string prefix = folder.substr(0, cut);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (cut == std::string::npos) break;
    }
    struct stat st;
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isScriptName(std::string_view name) {
    constexpr std::string_view kPrefix = "DelUS.";
    // The prefix and the six characters mkstemp fills in: 12 in all.
    if (name.size() != kPrefix.size() + 6 || !name.starts_with(kPrefix)) return false;
    for (char c : name.substr(kPrefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void removeHandoverLeftovers(const InstallState& state) {
    const std::string& temp = state.folders.temp;
    {
        // A link may stand at the parent's name, but not at the temporary folder's own: the second
        // open refuses it.
        coms::pack_io::Fd parent = coms::pack_io::openFolderAt(AT_FDCWD, platform::parentFolder(temp), true);
        if (!parent) return;
        coms::pack_io::Fd folder =
            coms::pack_io::openFolderAt(parent.get(), std::string(platform::lastComponent(temp)), false);
        if (!folder) return;
        if (coms::pack_io::entryKindAt(folder.get(), kCopyName) == coms::pack_io::EntryKind::Other)
            unlinkat(folder.get(), kCopyName, 0);
        coms::pack_io::Leftovers(folder.get()).remove(kCopyName);
        // The names come from the path, but the check and the removal go through the open
        // descriptor, so they act only in the folder entered above.
        for (const platform::FolderEntry& entry : platform::listFolder(temp)) {
            struct stat st;
            if (isScriptName(entry.name) && fstatat(folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                unlinkat(folder.get(), entry.name.c_str(), 0);
        }
    }
    // Deepest first: once one folder stays, its parent cannot be empty either.
    for (const std::string& made : handoverFoldersToRemove(state, temp))
        if (rmdir(made.c_str()) != 0) break;
}

std::string handoverFolder(const InstallState& state) {
    if (makeFolders(state.folders.temp)) return state.folders.temp;
    if (platform::isDirectory(state.folders.windows)) return state.folders.windows;
    return {};
}

std::vector<std::string> handoverFoldersToRemove(const InstallState& state, const std::string& folder) {
    const std::string& temp = state.folders.temp;
    // The Windows folder used as a fallback differs from temp and so yields nothing. For
    // "/x/tessaly/tmp" the result is that folder and "/x/tessaly"; "/x" is never listed.
    if (folder != temp || !temp.ends_with("/tessaly/tmp")) return {};
    return {temp, platform::parentFolder(temp)};
}

// Takes the file to delete from the running program itself, so only the copy may call this.
bool removeSecondPhaseCopy(const InstallState& state) {
    const std::string self = platform::selfExecutable();
    const std::string folder = platform::parentFolder(self);
    return startSelfDelete(self, folder, handoverFoldersToRemove(state, folder));
}

pid_t startSecondPhase(const InstallState& state, bool unattended, const char* selfPath) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    const std::string folder = handoverFolder(state);
    if (self.empty() || folder.empty()) return -1;
    const std::string copy = folder + "/" + kCopyName;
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
