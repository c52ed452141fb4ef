/*
 * Finds out, before anything is written, whether the folder can be made and the payload fits. Both
 * questions go to the deepest existing part of the path, because the folder itself may not exist
 * yet. Space is estimated in whole blocks, and free space that cannot be measured does not stop
 * the installation.
 */
#include "setup/install/Preflight.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"
#include "setup/install/PayloadPaths.h"
#include "setup/params/MessageText.h"

namespace setup {
namespace {

// The deepest part of folder's path that exists ("/" at worst), or the problem on the way.
std::string deepestExisting(const std::string& folder, std::string& problem) {
    std::string path = folder;
    for (;;) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return path;
            // stat succeeded and set no error, so the reason for the message is set by hand.
            errno = ENOTDIR;
            problem = systemProblem("create folder", path);
            return {};
        }
        // ENOTDIR means that a file lies further up, so the climb goes on until it is found: for
        // /a/file/x the next round finds /a/file and reports it. Other errors, such as EACCES, end
        // the search here.
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/") {
            problem = systemProblem("create folder", path);
            return {};
        }
        path = platform::parentFolder(path);
    }
}

// 5000 bytes in blocks of 4096 give 8192, and 0 stays 0; block must not be 0.
uint64_t roundedUp(uint64_t bytes, uint64_t block) { return (bytes + block - 1) / block * block; }

// Bytes the payload takes below folder, in whole blocks, less what the files it replaces take.
uint64_t payloadSpace(const std::string& folder, const coms::PackFile& pack, uint64_t block) {
    const auto& records = pack.records();
    const std::vector<std::string> paths = payloadPaths(folder, pack);
    uint64_t needed = 0, freed = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].isDirectory != 0) {
            // A folder counts as one block, even if it already exists.
            needed += block;
            continue;
        }
        needed += roundedUp(records[i].size, block);
        struct stat st;
        if (lstat(paths[i].c_str(), &st) == 0 && S_ISREG(st.st_mode))
            freed += roundedUp(static_cast<uint64_t>(st.st_size), block);
    }
    // The numbers are unsigned, so a plain difference would wrap: 8192 needed and 12288 freed must
    // give 0.
    return needed > freed ? needed - freed : 0;
}

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

InstallSpace installSpace(const std::string& folder, const coms::PackFile& pack, uint64_t programBytes) {
    std::string unused;
    const std::string existing = deepestExisting(folder, unused);
    struct statvfs fs;
    const bool measured = !existing.empty() && statvfs(existing.c_str(), &fs) == 0;
    // Without a measurement the need is still estimated, in blocks of 4096, and free stays unset.
    const uint64_t block = measured && fs.f_frsize ? fs.f_frsize : 4096;
    InstallSpace space;
    // Sixteen blocks come on top of payload and program, 65536 bytes at a block of 4096.
    space.needed = payloadSpace(folder, pack, block) + roundedUp(programBytes, block) + 16 * block;
    // f_bavail leaves out the blocks reserved for root.
    if (measured) space.free = static_cast<uint64_t>(fs.f_bavail) * block;
    return space;
}

std::string preflightProblem(const std::string& folder, const coms::PackFile& pack, uint64_t programBytes) {
    std::string problem;
    const std::string existing = deepestExisting(folder, problem);
    if (existing.empty()) return problem;
    // Making an entry in a folder takes both write and search permission.
    if (access(existing.c_str(), W_OK | X_OK) != 0)
        return systemProblem(existing == folder ? "write into" : "create folder in", existing);
    if (pack.records().empty()) return {};
    const InstallSpace space = installSpace(folder, pack, programBytes);
    if (!space.free || *space.free >= space.needed) return {};
    // No call failed here either, so the reason is set before the message is built.
    errno = ENOSPC;
    return systemProblem("install into", folder) + " (" + megabytes(space.needed) + " needed, " +
           megabytes(*space.free) + " free)";
}

}  // namespace setup
