/*
 * Wraps the POSIX calls for paths, folders and files, reporting failure through empty values,
 * false or an fd of -1. setCurrentDirectory, statIs and listFolder pass their paths through
 * nativePath before the system sees them, while lastComponent and parentFolder cut the text at
 * either separator without touching the disk. A descriptor handed out by openRegularFile or given
 * to writeAll is the caller's to close.
 */
#include "platform/fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

namespace platform {

std::string selfExecutable() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating zero, so the length it returned marks the end of the text.
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string currentDirectory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

bool setCurrentDirectory(std::string_view path) { return chdir(nativePath(path).c_str()) == 0; }

std::string nativePath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string_view lastComponent(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string parentFolder(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) return {};
    // The root keeps its separator: "/a" gives "/", not the empty text that stands for no folder
    // part.
    if (cut == 0) return "/";
    return nativePath(path.substr(0, cut));
}

static bool statIs(std::string_view path, mode_t kind) {
    struct stat st;
    return stat(nativePath(path).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool isDirectory(std::string_view path) { return statIs(path, S_IFDIR); }
bool isRegularFile(std::string_view path) { return statIs(path, S_IFREG); }

OpenedFile openRegularFile(const std::string& path) {
    OpenedFile opened;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return opened;
    struct stat st;
    // Checked on the open descriptor, not the path, so the answer holds for the very file that
    // will be read, even if the name is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        opened.notAFile = true;
        return opened;
    }
    opened.fd = fd;
    opened.size = static_cast<uint64_t>(st.st_size);
    return opened;
}

std::vector<FolderEntry> listFolder(std::string_view path, bool* ok) {
    std::vector<FolderEntry> entries;
    std::string folder = nativePath(path.empty() ? std::string_view(".") : path);
    DIR* dir = opendir(folder.c_str());
    if (ok) *ok = dir != nullptr;
    if (!dir) return entries;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool directory = e->d_type == DT_DIR;
        // Some file systems leave the type unknown, and a link has a type of its own: both need a
        // stat, which follows links. A link to nothing is still listed, as no folder.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) directory = isDirectory(folder + "/" + e->d_name);
        entries.push_back({std::string(name), directory});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::string datedSiblingName(const std::string& path, std::string_view tag) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + "." + std::string(tag) + "-" + stamp;
    std::string name = base;
    for (int n = 2; access(name.c_str(), F_OK) == 0; ++n) name = base + "-" + std::to_string(n);
    return name;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // write sets no errno for a count of zero. replaceFile takes errno as its result, so a
        // leftover 0 would pass for success and let the short file be renamed into place.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace platform
