#include "setup/install/InstallWorker.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "platform/fs/files.h"
#include "platform/shell/SpecialFolders.h"
#include "platform/text/Blanks.h"
#include "setup/files/FileCopy.h"
#include "setup/install/InstallLog.h"
#include "setup/install/KeptFiles.h"
#include "setup/install/PayloadPaths.h"
#include "setup/install/Preflight.h"
#include "setup/params/InstallState.h"
#include "setup/params/MessageText.h"
#include "setup/params/ParamLookup.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/RegistryEntries.h"
#include "setup/shell/ScreenSaverSelection.h"
#include "setup/shell/Shortcuts.h"
#include "setup/shell/XScreenSaverStep.h"
#include "setup/uninstall/Handover.h"
#include "setup/uninstall/LogUndo.h"
#include "setup/uninstall/UninstallerFile.h"

namespace setup {
namespace {

// Length of the longest path below the payload's root ("/images/sample.jpg").
size_t deepestEntry(const coms::PackFile& pack) {
    const auto& records = pack.records();
    std::vector<size_t> length(records.size(), 0);
    size_t deepest = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        uint32_t parent = records[i].parent;
        // Relies on parents standing before their children, so that their length is already known:
        // "/images" gives 7, then "/images/sample.jpg" gives 7 + 1 + 10 = 18. Another parent index
        // counts as the root, which also keeps the lookup in range.
        size_t base = parent < i ? length[parent] : 0;
        length[i] = base + 1 + coms::pack_format::recordName(records[i]).size();
        deepest = std::max(deepest, length[i]);
    }
    // The uninstaller lands in the folder too, so its 14 characters are the least to allow for;
    // the - 1 drops the terminating null.
    return std::max(deepest, sizeof("/Uninstall.exe") - 1);
}

bool isXScreenSaverLine(const std::string& line) { return platform::startsWithNoCase(line, "Xscreensaver"); }

// The log lines of one run, in order and repeats included, apart from those an earlier
// installation already listed: what a failed run undoes.
class RunLines {
public:
    explicit RunLines(std::vector<std::string> carried) : carried_(carried.begin(), carried.end()) {}
    void add(std::string_view line) { lines_.emplace_back(line); }
    // A line never to undo: it names a file of the user's.
    void spare(std::string line) { carried_.insert(std::move(line)); }

    // An install log of them, for the uninstaller's undoing. This run's XScreenSaver lines
    // stay whole (they describe its edit, whatever an earlier one wrote), unless an earlier
    // installation's edit is listed: its line must stay in the file for its uninstaller.
    std::string asLog(const InstallState& state) const {
        std::string log =
            "Title:" + state.title.value_or("") + "\r\nversion:" + state.versionText.value_or("") + "\r\n";
        const bool earlierEdit = std::any_of(carried_.begin(), carried_.end(), isXScreenSaverLine);
        for (const std::string& line : lines_) {
            if (isXScreenSaverLine(line) ? earlierEdit : carried_.count(line) != 0) continue;
            log += line + "\r\n";
        }
        return log;
    }

private:
    std::unordered_set<std::string> carried_;
    std::vector<std::string> lines_;
};

// The steps that write, in order; the first failure ends them.
std::string installSteps(InstallState& state, coms::PackFile& pack, InstallLog& log, UninstallerFile& uninstaller,
                         KeptFiles& kept) {
    if (std::string problem = createFolderChain(state.installFolder); !problem.empty()) return problem;
    // The uninstaller comes first and its log grows from here on: stopped at any later point,
    // the installation can be removed.
    if (!uninstaller.create(state.installFolder, nullptr, [&log] { return log.text(); }))
        return systemProblem("write", state.installFolder + "/Uninstall.exe");
    log.writeThrough([&uninstaller](std::string_view text) { return uninstaller.append(text); }, log.text().size());
    if (!writeRegistryEntries(state)) return "cannot write the registry key " + state.productKey();
    if (std::string problem = kept.stepAside(pack); !problem.empty()) return problem;
    pack.extractTree(platform::parentFolder(state.installFolder).c_str());
    const std::string extraction = pack.lastError();
    if (std::string problem = kept.putBack(); !problem.empty()) return problem;
    if (!extraction.empty()) return firstProblem(extraction);
    kept.logSums(pack);
    if (state.screensaver) {
        if (std::string problem = installScreenSaverFile(state, pack); !problem.empty()) return problem;
    }
    // Not a failure when it cannot be done: the saver is installed, only not selected.
    if (state.screensaver && state.setScreensaver) selectInXScreenSaver(state);
    if (std::string problem = makeShortcuts(state); !problem.empty()) return problem;
    if (!log.sinkComplete() || !uninstaller.finish())
        return systemProblem("write", state.installFolder + "/Uninstall.exe");
    return {};
}

}  // namespace

std::string installationFolder(const std::string& chosen, const std::string& title) {
    std::string folder = chosen;
    if (folder == "~" || folder.starts_with("~/")) folder = platform::homeFolder() + folder.substr(1);
    folder = normalizedFolder(folder);
    if (!platform::equalNoCase(platform::lastComponent(folder), title)) folder += (folder == "/" ? "" : "/") + title;
    return folder;
}

std::string folderProblem(const std::string& folder, const coms::PackFile& pack) {
    if (folder.empty() || folder[0] != '/') return "The installation folder must be an absolute path";
    const size_t deepest = deepestEntry(pack);
    if (deepest >= kMaxPath)
        return "The payload's folders nest too deeply: its deepest entry is " + std::to_string(deepest) +
               " characters long, more than the path limit of " + std::to_string(kMaxPath);
    if (folder.size() + deepest > kMaxPath)
        return "The installation folder's path is too long: " + shortened(folder) +
               " (the payload's deepest entry adds " + std::to_string(deepest) + " characters, " +
               std::to_string(kMaxPath) + " are allowed in all)";
    return {};
}

InstallOutcome runInstallWorker(InstallState& state, coms::PackFile& pack, const std::function<void(float)>& progress) {
    const std::string title = state.title.value_or("");
    InstallOutcome outcome;
    state.installFolder = installationFolder(state.installFolder, title);
    coms::ProgressHook = progress;
    outcome.failure = preflightProblem(state.installFolder, pack, programPartSize(platform::selfExecutable()));
    if (outcome.failure.empty()) {
        removeHandoverLeftovers(state);
        InstallLog log(title, state.versionText.value_or(""));
        // A repair or a reinstall lists again what the earlier installation made, so that its
        // uninstaller still removes the folder chain and every file.
        const std::string oldLog = installedLog(state.installFolder);
        std::vector<std::string> carried = carriedLines(oldLog, title);
        for (const std::string& line : carried) log.append(line);
        RunLines run(std::move(carried));
        KeptFiles kept(payloadPaths(state.installFolder, pack), oldLog, state.installFolder + "/" + title + ".ini");
        coms::LogHook = [&log, &run](std::string_view line, bool) {
            log.append(line);
            run.add(line);
        };
        const RegistryBefore registry = registryBefore(state);
        UninstallerFile uninstaller;
        outcome.failure = installSteps(state, pack, log, uninstaller, kept);
        coms::LogHook = nullptr;
        for (const std::string& path : kept.kept()) run.spare("Copyfile:" + path);
        if (!outcome.failure.empty()) {
            outcome.failure = "Nothing was installed, everything written is removed again: " + outcome.failure;
            uninstaller.finish();
            undoInstallLog(run.asLog(state), ownedFolders(state));
            restoreRegistryEntries(state, registry);
        } else {
            outcome.kept = kept.message(state.installFolder);
            if (state.setScreensaver && !state.windowless) startScreenSaverSelection();
        }
    }
    if (coms::ProgressHook) coms::ProgressHook(1.1f);
    coms::ProgressHook = nullptr;
    return outcome;
}

}  // namespace setup
