/*
 * Wraps POSIX descriptors and transfers so that callers see either a whole result or a failure.
 * Both read functions share readUntilFull, which repeats short reads, and writeAllAt does the same
 * for positioned writes. Fd closes what it owns when it is dropped or reassigned, and the path
 * helpers only build strings.
 */
#include "coms/pack/PackIo.h"

#include "platform/fs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace coms::pack_io {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int Fd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool Fd::close() {
    if (fd_ < 0) return true;
    int result = ::close(fd_);
    // Forgotten even when the close fails: the number may already belong to another open file, so
    // it must not be closed again.
    fd_ = -1;
    return result == 0;
}

namespace {

// Calls readSome(to, want, done) until size bytes are in or the file ends; -1 on an error.
template <typename ReadSome>
int64_t readUntilFull(void* out, size_t size, ReadSome readSome) {
    auto* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < size) {
        ssize_t n = readSome(bytes + done, size - done, done);
        if (n < 0 && errno == EINTR) continue;
        // Bytes read before the error are not reported; a caller must treat the buffer as
        // unusable.
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

int64_t readAt(int fd, uint64_t offset, void* out, size_t size) {
    return readUntilFull(out, size, [&](uint8_t* to, size_t want, size_t done) {
        return pread(fd, to, want, static_cast<off_t>(offset + done));
    });
}

int64_t readFully(int fd, void* out, size_t size) {
    return readUntilFull(out, size, [&](uint8_t* to, size_t want, size_t) { return read(fd, to, want); });
}

bool writeAll(int fd, const void* data, size_t size) {
    return platform::writeAll(fd, {static_cast<const char*>(data), size});
}

bool writeAllAt(int fd, uint64_t offset, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, since retrying it could loop forever. Earlier
        // bytes may already be in the file.
        if (n <= 0) return false;
        bytes += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Call it right after the failure, before another call changes errno.
std::string systemError() { return std::strerror(errno); }

std::string absolutePath(std::string_view path) {
    std::string native = platform::nativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (!native.empty() && native.front() == '/') return native;
    std::string current = platform::currentDirectory();
    if (native.empty() || native == ".") return current;
    return joinPath(current, native);
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // "/" and "a" give "/a", not "//a"; an empty folder also gives "/a", an absolute path.
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace coms::pack_io
