// Replacing a file as a whole through a temporary file beside it (see replaceFile in files.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fs/files.h"

namespace platform {

namespace {

constexpr size_t kTemporarySuffix = 7;  // "." and mkstemp's six characters

bool isTemporaryOf(std::string_view name, std::string_view target) {
    if (name.size() != target.size() + kTemporarySuffix || name.substr(0, target.size()) != target ||
        name[target.size()] != '.')
        return false;
    for (char c : name.substr(target.size() + 1))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool olderThan(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the temporary files of earlier, interrupted replacements of `path`: regular files
// named like `own` and last written before it, so a replacement running beside us keeps its file.
void sweepStaleTemporaries(const std::string& path, const std::string& own, const struct timespec& ownTime) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string ownName = slash == std::string::npos ? own : own.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
        struct stat st;
        if (!isTemporaryOf(entry->d_name, target) || ownName == entry->d_name ||
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            !olderThan(st.st_mtim, ownTime))
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

int replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return errno;
    struct stat own;
    if (::fstat(fd, &own) == 0) sweepStaleTemporaries(path, temporary, own.st_mtim);
    // mkstemp makes the file private; keep the mode the old file had, else the caller's.
    struct stat old;
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : static_cast<mode_t>(newFileMode);
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}

bool replaceFileAtomically(const std::string& path, std::string_view text) {
    return replaceFile(path, text, 0600) == 0;
}

}  // namespace platform
