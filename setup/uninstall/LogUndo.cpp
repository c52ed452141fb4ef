#include "setup/uninstall/LogUndo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/fs/files.h"
#include "setup/params/ParamLookup.h"
#include "setup/shell/FolderChain.h"

namespace setup {
namespace {

bool safeAbsolute(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    return path.find("/../") == std::string::npos && !path.ends_with("/..") && path.find('\0') == std::string::npos;
}

void undoLine(std::string_view key, std::string_view value) {
    const std::string path = normalizedFolder(value);
    if (!safeAbsolute(path)) return;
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
    for (size_t i = log.size() - 2; i >= 1; --i) {
        if (log[i] != '\r') continue;
        std::string_view line = log.substr(std::min(i + 2, log.size()));
        line = line.substr(0, line.find('\r'));
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon + 1);
        std::string_view value = line.substr(colon + 1);
        if (!value.empty()) undoLine(key, value);
    }
}

}  // namespace setup
