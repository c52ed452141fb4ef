/*
 * Makes installation folders and writes single files into them, logging each step before it is
 * taken. enterOwnedFolder creates the chain and hands back an open descriptor, the kind of folder
 * writeEntryAt takes. Failures come back as text, empty meaning success; most are built from
 * errno, so no other call may come between the failure and systemProblem.
 */
#include "setup/shell/FolderChain.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fs/files.h"
#include "setup/params/MessageText.h"
#include "setup/shell/FileSums.h"
#include "setup/shell/LogLine.h"

namespace setup {

std::string normalizedFolder(std::string_view folder) {
    std::string path = platform::nativePath(folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string createFolderChain(std::string_view folder) {
    const std::string path = normalizedFolder(folder);
    if (path.empty() || path[0] != '/') return "cannot create folder " + path + ": not an absolute path";
    // Once one part is missing, all parts below it are treated as missing too.
    bool creating = false;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t cut = path.find('/', pos);
        if (cut == std::string::npos) cut = path.size();
        // Skips the empty parts that doubled slashes leave. For "/a/b" the prefixes are "/a" and
        // then "/a/b"; if both are missing, they are logged as "/a/" and "/a/b".
        if (cut > pos) {
            const bool last = cut == path.size();
            std::string prefix = path.substr(0, cut);
            if (!creating && !platform::isDirectory(prefix)) creating = true;
            if (creating) {
                struct stat st;
                if (lstat(prefix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                    errno = ENOTDIR;  // a file is in the way
                    return systemProblem("create folder", prefix);
                }
                // Listed before it exists, so a process stopped in between leaves it listed.
                logMakedir(last ? prefix : prefix + "/");
                // EEXIST is accepted when a folder is there now, as when another process made it
                // in the meantime.
                if (mkdir(prefix.c_str(), 0755) != 0 && !(errno == EEXIST && platform::isDirectory(prefix)))
                    return systemProblem("create folder", prefix);
            }
        }
        pos = cut + 1;
    }
    if (platform::isDirectory(path)) return {};
    errno = ENOTDIR;
    return systemProblem("create folder", path);
}

coms::pack_io::Fd enterOwnedFolder(const std::string& folder, std::string& problem) {
    problem = createFolderChain(folder);
    if (!problem.empty()) return {};
    const std::string path = normalizedFolder(folder);
    // The last part is opened through its parent's descriptor, not by the whole path again. If the
    // parent cannot be opened, entered stays empty and errno still tells why.
    coms::pack_io::Fd parent = coms::pack_io::openFolderAt(AT_FDCWD, platform::parentFolder(path), true);
    coms::pack_io::Fd entered;
    if (parent) entered = coms::pack_io::openFolderAt(parent.get(), std::string(platform::lastComponent(path)), false);
    if (entered) return entered;
    problem = errno == ELOOP ? "cannot write into " + path + ": it is a symbolic link, not followed"
                             : systemProblem("enter folder", path);
    return {};
}

// Only the last part of path names the file inside folder; the whole path goes to the log and the
// messages, so the two must agree.
std::string writeEntryAt(int folder, const std::string& path, std::string_view bytes, unsigned mode) {
    coms::pack_io::PendingFile out;
    const std::string name(platform::lastComponent(path));
    logFileSum(path, sumOfBytes(bytes));
    // The steps stop at the first failure, leaving its errno for the message. fchmod sets the mode
    // exactly, since the umask does not apply to it, and comes before publish.
    if (!out.create(folder, name, mode) || !coms::pack_io::writeAll(out.fd(), bytes.data(), bytes.size()) ||
        fchmod(out.fd(), mode) != 0 || !out.publish())
        return systemProblem("write", path);
    coms::pack_io::Leftovers(folder).remove(name);  // of an earlier run killed while naming it
    return {};
}

}  // namespace setup
