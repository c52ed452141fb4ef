// Replacing a file as a whole through a temporary file beside it (see replaceFile in files.h).
//
// Each replacement holds an flock on its own temporary file from just after creating it until
// after its rename. A temporary file nobody holds a lock on belongs to a replacement that ended
// (a kill, a crash): that is the only kind the sweep removes, so saves running side by side never
// delete each other's files. Where the file system cannot lock, only files untouched for longer
// than any save takes are removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/fs/files.h"

namespace platform {

namespace {

constexpr size_t kTemporarySuffix = 7;  // "." and mkstemp's six characters
constexpr time_t kUnlockableStaleSeconds = 10 * 60;
constexpr int kCreateAttempts = 8;

bool isTemporaryOf(std::string_view name, std::string_view target) {
    if (name.size() != target.size() + kTemporarySuffix || name.substr(0, target.size()) != target ||
        name[target.size()] != '.')
        return false;
    for (char c : name.substr(target.size() + 1))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the temporary file `name` in dir belongs to no running replacement. Answers with
// the candidate still locked by us (fd kept open by the caller) so nobody can take it over.
bool provablyStale(int dirFd, const char* name, int& fd) {
    fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat opened, named;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;  // a replacement is writing it right now
        return std::time(nullptr) - opened.st_mtime > kUnlockableStaleSeconds;
    }
    // Still the file we locked under that name (not removed and made again meanwhile).
    return ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
}

// Removes the temporary files of earlier, interrupted replacements of `path`: regular files
// named like `own` that no process holds locked.
void sweepStaleTemporaries(const std::string& path, const std::string& own) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string ownName = slash == std::string::npos ? own : own.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, target) || ownName == entry->d_name) continue;
        int fd = -1;
        if (provablyStale(::dirfd(dir), entry->d_name, fd)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
        if (fd >= 0) ::close(fd);
    }
    ::closedir(dir);
}

// Makes `temporary` (path + ".XXXXXX") and locks it. A sweep of another replacement may remove
// the file in the moment before the lock is taken; that is seen and a new one made.
int createLockedTemporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        temporary = path + ".XXXXXX";
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return -errno;
        struct stat opened, named;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::stat(temporary.c_str(), &named) == 0 &&
            sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    return -EAGAIN;
}

}  // namespace

int replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    std::string temporary;
    int fd = createLockedTemporary(path, temporary);
    if (fd < 0) return -fd;
    sweepStaleTemporaries(path, temporary);
    // mkstemp makes the file private; keep the mode the old file had, else the caller's.
    struct stat old;
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : static_cast<mode_t>(newFileMode);
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
    // The lock is held through the rename: an unlocked temporary file is a dead one.
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    // The bytes are flushed and in place (or the error is known): closing only drops the lock,
    // and its outcome changes nothing for the caller.
    (void)::close(fd);
    return error;
}

bool replaceFileAtomically(const std::string& path, std::string_view text) {
    return replaceFile(path, text, 0600) == 0;
}

}  // namespace platform
