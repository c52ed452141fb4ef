// A file or folder made unchangeable (the file system's immutable flag) for as long as the
// object lives: what read-only means even to root, who passes every permission check.
// Header only.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// Clears the flag again when it goes, so the folder can be removed. set() is false where the
// flag cannot be set (no right to, or a file system without it).
class Unchangeable {
public:
    explicit Unchangeable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        set_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~Unchangeable() {
        int flags = 0;
        if (set_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) close(fd_);
    }
    Unchangeable(const Unchangeable&) = delete;
    Unchangeable& operator=(const Unchangeable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

}  // namespace testsupport
