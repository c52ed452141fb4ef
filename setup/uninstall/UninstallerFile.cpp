/*
 * Writes the uninstaller as the program part of the running file followed by a pack whose one
 * entry is the install log, and lets that log grow in place. create publishes the file and reopens
 * it for writing; append needs that open file, and finish closes it. packStart_, logSize_ and
 * checksum_ describe what is on disk, so append can extend the log without reading it.
 * installedLog reads the log back from an installed uninstaller.
 */
#include "setup/uninstall/UninstallerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "coms/pack/FolderFiles.h"
#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "platform/fs/files.h"
#include "setup/files/FileCopy.h"
#include "setup/shell/LogLine.h"

namespace setup {
namespace {

constexpr const char* kFileName = "Uninstall.exe";
constexpr uint64_t kTotalSizeAt = 28;
constexpr uint64_t kEntryChecksumAt = coms::kPackHeadSize + 64;
// append overwrites these four 32-bit fields with one 16-byte write, which is right only while the
// size starts 12 bytes after the checksum.
static_assert(offsetof(coms::PackRecord, size) == offsetof(coms::PackRecord, checksum) + 3 * sizeof(uint32_t),
              "the entry's checksum, folder flag, offset and size lie side by side");

// Whether the name "uninstall.exe" is free for our link, or already our link.
bool lowerCaseNameIsOurs(int folder, bool& missing) {
    missing = coms::pack_io::entryKindAt(folder, "uninstall.exe") == coms::pack_io::EntryKind::Missing;
    if (missing) return true;
    // readlinkat adds no terminator, so the length is compared first: 13 is that of
    // "Uninstall.exe". Something other than a link gives -1, and a longer target gives more than
    // 13.
    char target[64];
    ssize_t n = readlinkat(folder, "uninstall.exe", target, sizeof target);
    return n == 13 && std::memcmp(target, kFileName, 13) == 0;
}

}  // namespace

bool UninstallerFile::create(const std::string& installFolder, const char* selfPath, const LogSoFar& logSoFar) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    packStart_ = programPartSize(self);
    coms::pack_io::Fd folder = coms::pack_io::openFolderAt(AT_FDCWD, installFolder, true);
    if (packStart_ == 0 || !folder) return false;
    bool linkMissing = false;
    // Both names are logged before logSoFar is called, so the text embedded below can already list
    // them, even though neither has been written yet.
    if (lowerCaseNameIsOurs(folder.get(), linkMissing)) logCopyfile(installFolder + "/uninstall.exe");
    logCopyfile(installFolder + "/" + kFileName);
    // The file is named with the log so far in it: never an uninstaller that lists nothing.
    const std::string text = logSoFar ? logSoFar() : std::string();
    logSize_ = text.size();
    checksum_ = coms::pack_format::addChecksum(0, reinterpret_cast<const uint8_t*>(text.data()), text.size());

    coms::pack_format::Head head;
    head.totalSize = static_cast<uint32_t>(packStart_ + coms::kPackHeadSize + coms::kPackRecordSize + logSize_);
    head.recordCount = 1;
    // The mark installedLog requires before it reads a pack.
    head.reserved2 = 1;
    coms::PackRecord record{};
    std::memcpy(record.name, "install.log", 11);
    record.checksum = checksum_;
    record.size = static_cast<uint32_t>(logSize_);
    const auto headBytes = coms::pack_format::encodeHead(head);

    // The content goes to a pending file, and Uninstall.exe gets its name only in publish(), after
    // every write and the fchmod have succeeded.
    coms::pack_io::PendingFile out;
    if (!out.create(folder.get(), kFileName, 0755)) return false;
    const int fd = out.fd();
    if (!appendFileTo(self, fd, packStart_) || !coms::pack_io::writeAll(fd, headBytes.data(), headBytes.size()) ||
        !coms::pack_io::writeAll(fd, &record, sizeof record) ||
        !coms::pack_io::writeAll(fd, text.data(), text.size()) || fchmod(fd, 0755) != 0 || !out.publish())
        return false;
    coms::pack_io::Leftovers(folder.get()).remove(kFileName);  // of an earlier run killed while naming it
    // Only once its target exists: a run killed before leaves no link to nothing.
    if (linkMissing) symlinkat(kFileName, folder.get(), "uninstall.exe");
    // Opened without O_TRUNC, as append writes behind the content already there.
    file_.reset(openat(folder.get(), kFileName, O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    return static_cast<bool>(file_);
}

bool UninstallerFile::append(std::string_view text) {
    if (!file_) return false;
    const uint64_t logStart = packStart_ + coms::kPackHeadSize + coms::kPackRecordSize;
    // The text goes behind the recorded end first, so the old size and checksum still fit the old
    // log until the entry is rewritten. With 100 bytes logged, 20 more land at logStart + 100;
    // then the entry's size becomes 120 and the total logStart + 120.
    if (!coms::pack_io::writeAllAt(file_.get(), logStart + logSize_, text.data(), text.size())) return false;
    // Continues from the checksum of the earlier text, so only the new bytes are summed.
    const uint32_t checksum =
        coms::pack_format::addChecksum(checksum_, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const uint64_t size = logSize_ + text.size();
    // The entry's checksum and size (with the folder flag and offset, both 0, between them)
    // change in one write, so the entry verifies whole whenever the program stops.
    const uint32_t entry[4] = {checksum, 0, 0, static_cast<uint32_t>(size)};
    const auto total = static_cast<uint32_t>(logStart + size);
    if (!coms::pack_io::writeAllAt(file_.get(), packStart_ + kEntryChecksumAt, entry, sizeof entry) ||
        !coms::pack_io::writeAllAt(file_.get(), packStart_ + kTotalSizeAt, &total, sizeof total))
        return false;
    // Moved on only after all writes succeeded; after a failure the next append starts again at
    // the same offset.
    checksum_ = checksum;
    logSize_ = size;
    return true;
}

bool UninstallerFile::finish() { return file_.close(); }

std::string installedLog(const std::string& installFolder) {
    const std::string file = installFolder + "/" + kFileName;
    struct stat st;
    // A link at the uninstaller's name is not followed and counts as no log.
    if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    coms::PackFile pack;
    if (pack.open(file.c_str()) != 1 || pack.reserved2() != 1) return {};
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    if (pack.readEntry("install.log", buffer, count) != coms::kEntryFromPack) return {};
    return std::string(reinterpret_cast<const char*>(buffer.data()), count);
}

}  // namespace setup
