/*
 * Makes a folder and its missing parents from the top down, logging each through logMakedir.
 * Folders above the first gap are neither made nor logged.
 */
#include "setup/shell/FolderChain.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/fs/files.h"
#include "setup/shell/LogLine.h"

namespace setup {

std::string normalizedFolder(std::string_view folder) {
    std::string path = platform::nativePath(folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool createFolderChain(std::string_view folder) {
    const std::string path = normalizedFolder(folder);
    if (path.empty() || path[0] != '/') return false;
    bool creating = false;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t cut = path.find('/', pos);
        if (cut == std::string::npos) cut = path.size();
        // A doubled slash gives an empty part, which is skipped.
        if (cut > pos) {
            const bool last = cut == path.size();
            std::string prefix = path.substr(0, cut);
            // Once set, creating stays set, so everything below the first gap is logged.
            if (!creating && !platform::isDirectory(prefix)) creating = true;
            if (creating) {
                struct stat st;
                // lstat does not follow links, so below the gap even a link to a folder stops the
                // chain, before it is logged.
                if (lstat(prefix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return false;  // a file is in the way
                // Listed before it exists, so a process stopped in between leaves it listed.
                logMakedir(last ? prefix : prefix + "/");
                // EEXIST is accepted when the folder appeared after the lstat.
                if (mkdir(prefix.c_str(), 0755) != 0 && !(errno == EEXIST && platform::isDirectory(prefix)))
                    return false;
            }
        }
        pos = cut + 1;
    }
    return platform::isDirectory(path);
}

}  // namespace setup
