/*
 * Copies files piecewise into an open descriptor and assembles new files from such pieces.
 * joinFilesInto() commits its output last, so a part that fails leaves the target name as it was.
 */
#include "setup/files/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "coms/pack/PackFile.h"
#include "coms/pack/FolderFiles.h"
#include "coms/pack/PackIo.h"

namespace setup {

using coms::pack_io::Fd;

bool appendFileTo(const std::string& from, int out, uint64_t limit) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return false;
    std::vector<uint8_t> chunk(coms::kPackCopyChunk);
    // The largest value means "no limit": end of file is then success, but with a real limit it
    // means the file was too short.
    const bool whole = limit == std::numeric_limits<uint64_t>::max();
    while (limit > 0) {
        // Never asks for more than is left: with a 256 KiB buffer, a limit of 300 KiB is read as
        // 256 and then 44.
        int64_t n = coms::pack_io::readFully(in.get(), chunk.data(),
                                             static_cast<size_t>(std::min<uint64_t>(limit, chunk.size())));
        if (n < 0) return false;
        if (n == 0) return whole;
        if (!coms::pack_io::writeAll(out, chunk.data(), static_cast<size_t>(n))) return false;
        limit -= static_cast<uint64_t>(n);
    }
    return true;
}

bool joinFilesInto(std::initializer_list<FilePart> parts, const std::string& to, unsigned mode) {
    coms::pack_io::AtomicOutput output;
    std::string error;
    if (!output.create(to, error)) return false;
    for (const FilePart& part : parts) {
        if (!appendFileTo(part.path, output.fd(), part.limit)) return false;
    }
    // The mode is set before the commit, so the file does not appear under its name with other
    // rights.
    return fchmod(output.fd(), mode) == 0 && output.commit(error);
}

uint64_t programPartSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    coms::PackFile own;
    return own.open(path.c_str()) ? own.packStart() : static_cast<uint64_t>(st.st_size);
}

}  // namespace setup
