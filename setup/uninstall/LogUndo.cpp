#include "setup/uninstall/LogUndo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "coms/pack/FolderFiles.h"
#include "platform/fs/files.h"
#include "platform/text/Blanks.h"
#include "setup/params/InstallState.h"
#include "setup/params/ParamLookup.h"
#include "setup/params/TextLines.h"
#include "setup/shell/FileSums.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/XScreenSaverStep.h"

namespace setup {
namespace {

using coms::pack_io::EntryKind;
using coms::pack_io::Fd;

// A lone "/" fails the length test. A zero byte is refused because c_str() would end the path
// there, and the system would act on a shorter path than the one checked.
bool safeAbsolute(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    return path.find("/../") == std::string::npos && !path.ends_with("/..") && path.find('\0') == std::string::npos;
}

// Strictly below: the character after folder must be a slash, so "/opt/application" is not below
// "/opt/app", and a folder is not below itself.
bool below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

struct LogLine {
    bool makedir;
    std::string path;
};

// The lines that may be acted on, first line last, as they are to be undone.
std::vector<LogLine> linesToUndo(std::string_view log) {
    std::vector<LogLine> lines;
    const std::vector<std::string_view> logLines = textLines(log);
    // Stops at index 1: four lines are visited as 3, 2, 1, and a log of one line or none gives
    // nothing.
    for (size_t i = logLines.size(); i-- > 1;) {
        const std::string_view line = logLines[i];
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon + 1 == line.size()) continue;
        const std::string_view key = line.substr(0, colon + 1);
        const bool makedir = platform::equalNoCase(key, "Makedir:");
        if (!makedir && !platform::equalNoCase(key, "Copyfile:")) continue;
        std::string path = normalizedFolder(line.substr(colon + 1));
        if (safeAbsolute(path)) lines.push_back({makedir, std::move(path)});
    }
    return lines;
}

// The owned folder a path lies in (or is), "" when none.
std::string ownerOf(const std::string& path, const OwnedFolders& owned) {
    for (const std::string& tree : owned.trees)
        if (!tree.empty() && (path == tree || below(path, tree))) return tree;
    for (const OwnedFolders::EntryFolder& entry : owned.entries)
        if (!entry.folder.empty() && (path == entry.folder || platform::parentFolder(path) == entry.folder))
            return entry.folder;
    return {};
}

bool aboveOwned(const std::string& path, const OwnedFolders& owned) {
    for (const std::string& folder : owned.trees)
        if (below(folder, path)) return true;
    for (const OwnedFolders::EntryFolder& entry : owned.entries)
        if (below(entry.folder, path)) return true;
    return false;
}

const OwnedFolders::EntryFolder* entryFolderOf(const std::string& owner, const OwnedFolders& owned) {
    for (const OwnedFolders::EntryFolder& entry : owned.entries)
        if (entry.folder == owner) return &entry;
    return nullptr;
}

// A name an installation writes in that shared folder.
bool writtenThere(const OwnedFolders::EntryFolder& entry, std::string_view name) {
    return entry.name.empty() ? name.size() > 8 && name.ends_with(".desktop") : name == entry.name;
}

// The leftovers of the folder the last file removed was in: a log lists a folder's files
// together, so each folder is read about once.
struct LeftoversSeen {
    std::string folder;
    std::optional<coms::pack_io::Leftovers> found;

    coms::pack_io::Leftovers& of(const std::string& path, int fd) {
        if (!found || folder != path) {
            found.emplace(fd);
            folder = path;
        }
        return *found;
    }
};

// The owned folder, through a link at its name only when it is the chosen installation folder.
Fd openOwner(const std::string& owner, const OwnedFolders& owned) {
    if (owner == owned.chosen) return coms::pack_io::openFolderAt(AT_FDCWD, owner, true);
    Fd parent = coms::pack_io::openFolderAt(AT_FDCWD, platform::parentFolder(owner), true);
    if (!parent) return {};
    return coms::pack_io::openFolderAt(parent.get(), std::string(platform::lastComponent(owner)), false);
}

// The folders entered last, from an owned folder down: a log lists a folder's entries together,
// so consecutive lines share most of the chain, and each folder is opened about once rather than
// once per line. Every folder in it was entered as removeBelow enters them, without following a
// link below the owned folder.
class OpenChain {
public:
    // The folder holding path below owner, or -1 when a folder on the way cannot be entered
    // (missing, a link, not a folder).
    int folderOf(const std::string& owner, const OwnedFolders& owned, const std::string& path) {
        const std::string wanted = platform::parentFolder(path);
        if (chain_.empty() || chain_.front().path != owner) {
            chain_.clear();
            Fd top = openOwner(owner, owned);
            if (!top) return -1;
            chain_.push_back({owner, std::move(top)});
        }
        while (chain_.size() > 1 && chain_.back().path != wanted && !below(wanted, chain_.back().path))
            chain_.pop_back();
        size_t start = chain_.back().path.size() + 1;
        while (chain_.back().path != wanted) {
            const size_t cut = wanted.find('/', start);
            const std::string name = wanted.substr(start, cut == std::string::npos ? cut : cut - start);
            Fd next = coms::pack_io::openFolderAt(chain_.back().fd.get(), name, false);
            if (!next) return -1;
            chain_.push_back({wanted.substr(0, cut), std::move(next)});
            start = cut + 1;
        }
        return chain_.back().fd.get();
    }

    // Before a folder is removed by its path: nothing of it stays open.
    void clear() { chain_.clear(); }

private:
    struct Entered {
        std::string path;
        Fd fd;
    };
    std::vector<Entered> chain_;
};

// Removes path below owner, entering every folder between them without following a link.
// A file is removed only while it holds required, when that is given. unlinkat without
// AT_REMOVEDIR never removes a folder, and with it never a link, so no look first is needed.
void removeBelow(const std::string& owner, const OwnedFolders& owned, const std::string& path, bool makedir,
                 OpenChain& chain, LeftoversSeen& leftovers, const FileSum* required) {
    const int folder = chain.folderOf(owner, owned, path);
    if (folder < 0) return;
    const std::string name(platform::lastComponent(path));
    if (makedir) {
        unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        return;
    }
    if (required && coms::pack_io::entryKindAt(folder, name) != EntryKind::Missing &&
        sumOfFileAt(folder, name) != *required)
        return;
    unlinkat(folder, name.c_str(), 0);
    // Of an installation killed while writing it.
    leftovers.of(platform::parentFolder(path), folder).remove(name);
}

// The folder of the logged uninstaller; the installation folder always ends in the title.
std::string loggedInstallFolder(std::string_view log, const std::string& title) {
    for (const LogLine& line : linesToUndo(log)) {
        // The comparison is case-sensitive, so the logged "uninstall.exe" link does not match.
        if (line.makedir || platform::lastComponent(line.path) != "Uninstall.exe") continue;
        std::string folder = platform::parentFolder(line.path);
        if (!title.empty() && platform::lastComponent(folder) == title) return folder;
    }
    return {};
}

}  // namespace

OwnedFolders ownedFolders(const InstallState& state) {
    const std::string title = state.title.value_or("");
    const std::string install = state.parametersFromLog ? loggedInstallFolder(state.parameterText, title)
                                                        : state.installFolder;
    OwnedFolders owned;
    owned.chosen = install;
    owned.trees = {install, title.empty() ? std::string() : state.folders.startMenuPrograms + "/" + title,
                   state.folders.temp};
    owned.entries = {{state.folders.desktop, ""},
                     {state.folders.windows, title + ".scr"},
                     {state.folders.screenSavers, title + ".desktop"}};
    return owned;
}

std::vector<std::string> undoInstallLog(std::string_view log, const OwnedFolders& owned) {
    std::vector<std::string> skipped;
    if (log.size() < 3) return skipped;
    undoXScreenSaverLines(log);
    OpenChain chain;
    LeftoversSeen leftovers;
    const auto sums = loggedFileSums(log);
    for (const LogLine& line : linesToUndo(log)) {
        const std::string owner = ownerOf(line.path, owned);
        const OwnedFolders::EntryFolder* shared = entryFolderOf(owner, owned);
        if (owner == line.path) {
            // An owned folder itself; rmdir never follows a link at the path's end.
            chain.clear();
            if (line.makedir) rmdir(line.path.c_str());
        } else if (shared) {
            const auto sum = sums.find(line.path);
            if (line.makedir || !writtenThere(*shared, platform::lastComponent(line.path)) || sum == sums.end())
                skipped.push_back(line.path);
            else
                removeBelow(owner, owned, line.path, false, chain, leftovers, &sum->second);
        } else if (!owner.empty()) {
            removeBelow(owner, owned, line.path, line.makedir, chain, leftovers, nullptr);
        } else if (line.makedir && aboveOwned(line.path, owned)) {
            chain.clear();
            rmdir(line.path.c_str());
        } else {
            skipped.push_back(line.path);
        }
    }
    return skipped;
}

}  // namespace setup
