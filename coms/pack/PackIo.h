// POSIX file helpers of the pack module: owned descriptors, whole reads and writes that retry
// short transfers, and explicit path building.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace coms::pack_io {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);
    // Closes and reports whether the close succeeded (a late write error shows up here).
    bool close();

private:
    int fd_ = -1;
};

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on error.
int64_t readAt(int fd, uint64_t offset, void* out, size_t size);
// Reads up to size bytes from the current position; fewer only at the end of the file.
int64_t readFully(int fd, void* out, size_t size);
bool writeAll(int fd, const void* data, size_t size);
bool writeAllAt(int fd, uint64_t offset, const void* data, size_t size);

// strerror of the current errno.
std::string systemError();

// Absolute form of path ("\" accepted, trailing separators dropped); relative paths are taken
// against the current directory.
std::string absolutePath(std::string_view path);
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace coms::pack_io
