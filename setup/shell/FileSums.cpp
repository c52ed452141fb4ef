/*
 * Computes file sums and carries them through the install log. Sums come from bytes in memory or
 * from an open file, and use the same running checksum, so the two can be compared. fileSumLine
 * writes the format that loggedFileSums parses, so both must change together.
 */
#include "setup/shell/FileSums.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackIo.h"
#include "setup/params/TextLines.h"

namespace setup {

static constexpr std::string_view kKey = "Filesum:";

FileSum sumOfBytes(std::string_view bytes) {
    return {bytes.size(),
            coms::pack_format::addChecksum(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())};
}

std::optional<FileSum> sumOfFileAt(int folder, const std::string& name) {
    // O_NONBLOCK keeps the open from hanging on a named pipe. The type is then checked on the open
    // descriptor, so it is that of the very file read.
    coms::pack_io::Fd file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::vector<uint8_t> chunk(coms::kPackCopyChunk);
    FileSum sum;
    for (;;) {
        const int64_t n = coms::pack_io::readFully(file.get(), chunk.data(), chunk.size());
        if (n < 0) return std::nullopt;
        // An empty file gives size 0 and checksum 0.
        if (n == 0) return sum;
        sum.size += static_cast<uint64_t>(n);
        sum.checksum = coms::pack_format::addChecksum(sum.checksum, chunk.data(), static_cast<size_t>(n));
    }
}

std::string fileSumLine(const std::string& path, const FileSum& sum) {
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "%llu %08x ", static_cast<unsigned long long>(sum.size), sum.checksum);
    return std::string(kKey) + numbers + path;
}

void logFileSum(const std::string& path, const FileSum& sum) {
    if (coms::LogHook) coms::LogHook(fileSumLine(path, sum), true);
}

std::unordered_map<std::string, FileSum> loggedFileSums(std::string_view log) {
    std::unordered_map<std::string, FileSum> sums;
    for (std::string_view line : textLines(log)) {
        if (!line.starts_with(kKey)) continue;
        // Copied because strtoull needs a terminating null, which a view into the log does not
        // have.
        const std::string value(line.substr(kKey.size()));
        char* end = nullptr;
        const unsigned long long size = std::strtoull(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != ' ') continue;
        char* sumEnd = nullptr;
        const unsigned long checksum = std::strtoul(end + 1, &sumEnd, 16);
        // In "12 0000abcd /a/b c" end is the blank after 12 and sumEnd the one after the eight
        // digits, end + 9. The blank is tested before sumEnd[1], so that read goes no further than
        // the terminating null.
        if (sumEnd != end + 9 || *sumEnd != ' ' || sumEnd[1] != '/') continue;
        sums[std::string(sumEnd + 1)] = {size, static_cast<uint32_t>(checksum)};
    }
    return sums;
}

}  // namespace setup
