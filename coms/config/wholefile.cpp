/*
 * Reads a small regular file into memory under a size limit, and hands replacement to the platform
 * layer, passing its error number back as a FileStatus.
 */
#include "coms/config/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/files.h"

namespace coms {

bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The limit is checked before the buffer is sized, so it also bounds the memory taken.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        // One read may return less than asked for, hence the loop; bytes added to the file after
        // fstat are not read.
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

std::string FileStatus::reason() const { return std::strerror(error); }

FileStatus replaceWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    return {platform::replaceFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, 0644)};
}

}  // namespace coms
