#include "source/FolderTree.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

namespace source {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

void listInto(const std::string& folder, const std::string& relative, std::set<FolderId>& seen,
              std::vector<platform::FolderEntry>& out) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !seen.insert({info.st_dev, info.st_ino}).second) return;
    std::vector<platform::FolderEntry> entries = platform::listFolder(folder);
    for (const platform::FolderEntry& entry : entries)
        if (!entry.isDirectory) out.push_back({relative + entry.name, false});
    for (const platform::FolderEntry& entry : entries)
        if (entry.isDirectory) listInto(folder + "/" + entry.name, relative + entry.name + "/", seen, out);
}

}  // namespace

std::vector<platform::FolderEntry> listFolderTree(std::string_view folder) {
    std::vector<platform::FolderEntry> out;
    std::set<FolderId> seen;
    std::string root = platform::nativePath(folder.empty() ? std::string_view(".") : folder);
    listInto(root, "", seen, out);
    return out;
}

}  // namespace source
