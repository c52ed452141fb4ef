#include "setup/install/InstallWorker.h"

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "platform/fs/files.h"
#include "platform/text/Blanks.h"
#include "setup/install/InstallLog.h"
#include "setup/params/InstallState.h"
#include "setup/params/ParamLookup.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/RegistryEntries.h"
#include "setup/shell/ScreenSaverSelection.h"
#include "setup/shell/Shortcuts.h"
#include "setup/shell/XScreenSaverStep.h"
#include "setup/uninstall/UninstallerFile.h"

namespace setup {
namespace {

uint64_t payloadBytes(const coms::PackFile& pack) {
    uint64_t total = 0;
    const auto& records = pack.records();
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].isDirectory == 0) total += records[i].size;
    }
    return total;
}

// Length of the longest path below the payload's root ("/images/sample.jpg").
size_t deepestEntry(const coms::PackFile& pack) {
    const auto& records = pack.records();
    std::vector<size_t> length(records.size(), 0);
    size_t deepest = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        uint32_t parent = records[i].parent;
        size_t base = parent < i ? length[parent] : 0;
        length[i] = base + 1 + coms::pack_format::recordName(records[i]).size();
        deepest = std::max(deepest, length[i]);
    }
    return std::max(deepest, sizeof("/Uninstall.exe") - 1);
}

}  // namespace

std::string InstallOutcome::problem() const {
    if (!folderMade) return "The installation folder could not be created";
    if (!extractionProblem.empty()) return extractionProblem;
    if (bytesWritten != payloadBytes) return "Not every file could be written to the installation folder";
    if (!uninstallerWritten) return "The uninstaller could not be written";
    return {};
}

std::string installationFolder(const std::string& chosen, const std::string& title) {
    std::string folder = normalizedFolder(chosen);
    if (!platform::equalNoCase(platform::lastComponent(folder), title)) folder += (folder == "/" ? "" : "/") + title;
    return folder;
}

std::string folderProblem(const std::string& folder, const coms::PackFile& pack) {
    if (folder.empty() || folder[0] != '/') return "The installation folder must be an absolute path";
    if (folder.size() + deepestEntry(pack) > kMaxPath) return "The installation folder's path is too long: " + folder;
    return {};
}

InstallOutcome runInstallWorker(InstallState& state, coms::PackFile& pack, const std::function<void(float)>& progress) {
    const std::string title = state.title.value_or("");
    InstallLog log(title, state.versionText.value_or(""));
    coms::ProgressHook = progress;
    coms::LogHook = [&log](std::string_view line, bool) { log.append(line); };

    InstallOutcome outcome;
    state.installFolder = installationFolder(state.installFolder, title);
    // A repair or a reinstall lists again what the earlier installation made, so that its
    // uninstaller still removes the folder chain and every file.
    for (const std::string& line : carriedLines(installedLog(state.installFolder), title)) log.append(line);
    outcome.folderMade = createFolderChain(state.installFolder);
    // The uninstaller comes first and its log grows from here on: stopped at any later point,
    // the installation can be removed.
    UninstallerFile uninstaller;
    const bool uninstallerMade = outcome.folderMade && uninstaller.create(state.installFolder);
    if (uninstallerMade) log.writeThrough([&uninstaller](std::string_view text) { return uninstaller.append(text); });
    writeRegistryEntries(state);
    outcome.payloadBytes = payloadBytes(pack);
    outcome.bytesWritten = pack.extractTree(platform::parentFolder(state.installFolder).c_str());
    outcome.extractionProblem = pack.lastError();
    if (state.screensaver) installScreenSaverFile(state, pack);
    if (state.screensaver && state.setScreensaver) selectInXScreenSaver(state);
    makeShortcuts(state);
    outcome.uninstallerWritten = uninstallerMade && log.sinkComplete() && uninstaller.finish();
    if (state.setScreensaver && !state.windowless) startScreenSaverSelection();

    if (coms::ProgressHook) coms::ProgressHook(1.1f);
    coms::ProgressHook = nullptr;
    coms::LogHook = nullptr;
    return outcome;
}

}  // namespace setup
