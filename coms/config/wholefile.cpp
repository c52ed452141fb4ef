#include "coms/config/wholefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace coms {

bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);  // a file that shrank meanwhile gives what was there
    }
    ::close(fd);
    return ok;
}

static bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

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

std::string FileStatus::reason() const { return std::strerror(error); }

FileStatus replaceWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return {errno};
    struct stat own;
    if (fstat(fd, &own) == 0) sweepStaleTemporaries(path, temporary, own.st_mtim);
    // mkstemp makes the file private; keep the mode the old file had, else the usual one.
    struct stat old;
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    int error = 0;
    if (fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return {error};
}

}  // namespace coms
