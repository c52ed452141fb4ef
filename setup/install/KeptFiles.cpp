/*
 * Saves the user's files from being overwritten by renaming them aside before the payload is
 * extracted and back afterwards. stepAside fills the list of kept paths and the unreadable flag;
 * putBack, logSums and message all work from these, so it has to run first. The pack's record
 * numbers also index the path list, so both must describe the same pack.
 */
#include "setup/install/KeptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackIo.h"
#include "platform/fs/files.h"
#include "setup/params/MessageText.h"
#include "setup/shell/LogLine.h"

namespace setup {
namespace {

// /opt/Foo/a.txt becomes /opt/Foo/.a.txt.kept; staying in the same folder lets a plain rename do,
// with no data copied.
std::string asideName(const std::string& path) {
    return platform::parentFolder(path) + "/." + std::string(platform::lastComponent(path)) + ".kept";
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat, so that a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

// Through a link the user made, as the saver reads it.
bool readable(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO. The trial read catches a file that opens
    // but cannot be read; an empty one reads 0 bytes and passes.
    coms::pack_io::Fd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    char byte;
    return file && fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && read(file.get(), &byte, 1) >= 0;
}

std::optional<FileSum> sumOfFile(const std::string& path) {
    coms::pack_io::Fd folder(open(platform::parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::nullopt;
    return sumOfFileAt(folder.get(), std::string(platform::lastComponent(path)));
}

}  // namespace

KeptFiles::KeptFiles(std::vector<std::string> paths, std::string_view oldLog, std::string settingsFile)
    : paths_(std::move(paths)), oldSums_(loggedFileSums(oldLog)), settingsFile_(std::move(settingsFile)) {}

bool KeptFiles::keeps(size_t record) const {
    const std::string& path = paths_[record];
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (path == settingsFile_) return true;
    const auto old = oldSums_.find(path);
    // Without an old sum there is nothing to compare with, so the file is not kept. Links are not
    // kept either, except at the settings path above.
    if (old == oldSums_.end() || !S_ISREG(st.st_mode)) return false;
    // If the sizes agree but no sum can be had, nullopt differs from the old sum and the file is
    // kept.
    if (static_cast<uint64_t>(st.st_size) != old->second.size) return true;
    // Same size: only the bytes tell, and only then are they read.
    return sumOfFile(path) != old->second;
}

std::string KeptFiles::stepAside(const coms::PackFile& pack) {
    const auto& records = pack.records();
    for (size_t i = 1; i < records.size() && i < paths_.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        const std::string& path = paths_[i];
        const std::string aside = asideName(path);
        // Tested first, because renaming path onto an existing aside file would replace the user's
        // version held there.
        if (exists(aside)) {
            // Stepped aside by a run that was stopped before it put the file back.
            kept_.push_back(path);
        } else if (keeps(i)) {
            if (rename(path.c_str(), aside.c_str()) != 0) return systemProblem("keep", path);
            kept_.push_back(path);
        } else {
            continue;
        }
        // In both cases the file now lies under its aside name, so that is where reading is tried.
        if (path == settingsFile_) settingsUnreadable_ = !readable(asideName(path));
    }
    return {};
}

std::string KeptFiles::putBack() {
    for (const std::string& path : kept_) {
        // What exists at path now is the payload's default. It has to move before the rename
        // below, which would replace it.
        if (path == settingsFile_ && settingsUnreadable_ && exists(path)) {
            const std::string beside = path + ".new";
            // Logged before the rename, so that a stop between the two still leaves the file
            // listed.
            logCopyfile(beside);
            if (rename(path.c_str(), beside.c_str()) != 0) return systemProblem("write", beside);
        }
        if (rename(asideName(path).c_str(), path.c_str()) != 0) return systemProblem("put back", path);
    }
    return {};
}

void KeptFiles::logSums(const coms::PackFile& pack) const {
    const auto& records = pack.records();
    for (size_t i = 1; i < records.size() && i < paths_.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        const std::string& path = paths_[i];
        const bool isKept = std::find(kept_.begin(), kept_.end(), path) != kept_.end();
        // If the old log says 10 bytes and the user's file has 12, logging the 10 again makes the
        // next upgrade see a change and keep the file once more. A kept file without an old sum
        // gets no line of its own.
        if (!isKept) {
            logFileSum(path, {records[i].size, records[i].checksum});
        } else if (const auto old = oldSums_.find(path); old != oldSums_.end()) {
            logFileSum(path, old->second);
        }
        if (isKept && path == settingsFile_ && settingsUnreadable_)
            logFileSum(path + ".new", {records[i].size, records[i].checksum});
    }
}

std::string KeptFiles::message(const std::string& installFolder) const {
    if (kept_.empty()) return {};
    std::string text = "Kept as they were, your own versions of:";
    // Paths are shown below the installation folder, with + 1 skipping the slash. Twelve kept
    // files give ten names and "(and 2 more)".
    for (size_t i = 0; i < kept_.size() && i < 10; ++i)
        text += "\n" + shortened(std::string_view(kept_[i]).substr(installFolder.size() + 1));
    if (kept_.size() > 10) text += "\n(and " + std::to_string(kept_.size() - 10) + " more)";
    if (settingsUnreadable_)
        text += "\n" + shortened(settingsFile_) + " could not be read: the new default is beside it as " +
                shortened(std::string(platform::lastComponent(settingsFile_))) + ".new";
    return text;
}

}  // namespace setup
