#include "setup/uninstall/LogUndo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/fs/files.h"
#include "setup/params/ParamLookup.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/XScreenSaverStep.h"

namespace setup {
namespace {

bool safeAbsolute(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    return path.find("/../") == std::string::npos && !path.ends_with("/..") && path.find('\0') == std::string::npos;
}

// A folder the installation created (a "Makedir:" line) that is now a link must not lead the
// removal elsewhere: nothing below it is touched.
bool throughReplacedFolder(const std::string& path, const std::set<std::string>& createdFolders) {
    for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        const std::string prefix = path.substr(0, cut);
        struct stat st;
        if (createdFolders.count(prefix) && lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    }
    return false;
}

struct LogLine {
    std::string_view key;
    std::string path;
};

// The lines that may be acted on, first line last, as they are to be undone.
std::vector<LogLine> linesToUndo(std::string_view log) {
    std::vector<LogLine> lines;
    for (size_t i = log.size() - 2; i >= 1; --i) {
        if (log[i] != '\r') continue;
        std::string_view line = log.substr(std::min(i + 2, log.size()));
        line = line.substr(0, line.find('\r'));
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon + 1 == line.size()) continue;
        std::string path = normalizedFolder(line.substr(colon + 1));
        if (safeAbsolute(path)) lines.push_back({line.substr(0, colon + 1), std::move(path)});
    }
    return lines;
}

void undoLine(std::string_view key, const std::string& path, const std::set<std::string>& createdFolders) {
    if (throughReplacedFolder(path, createdFolders)) return;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (equalsNoCase(key, "Makedir:")) {
        if (S_ISDIR(st.st_mode)) rmdir(path.c_str());
    } else if (equalsNoCase(key, "Copyfile:")) {
        if (!S_ISDIR(st.st_mode)) unlink(path.c_str());
    }
}

}  // namespace

void undoInstallLog(std::string_view log) {
    if (log.size() < 3) return;
    undoXScreenSaverLines(log);
    const std::vector<LogLine> lines = linesToUndo(log);
    std::set<std::string> createdFolders;
    for (const LogLine& line : lines) {
        if (equalsNoCase(line.key, "Makedir:")) createdFolders.insert(line.path);
    }
    for (const LogLine& line : lines) undoLine(line.key, line.path, createdFolders);
}

}  // namespace setup
