// Extraction: one entry to a named file, or the whole tree below a target folder, with the
// log lines and progress reports the installer shows. Entries whose data does not lie wholly
// in the file or does not match its checksum are refused rather than written, and every file
// is written unnamed and named only when whole, so no extracted file looks whole when it is
// not, even after a crash. A directory with broken links is refused before anything is made.
#include "coms/pack/PackFile.h"
#include "coms/pack/FolderFiles.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackHooks.h"
#include "coms/pack/PackIo.h"
#include "coms/pack/PackTree.h"

#include "platform/fs/files.h"
#include "platform/text/Blanks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <span>

namespace coms {

namespace {

// Sequential reads of pack data through one 256 KiB buffer: entries lie back to back, so one
// read usually serves many small files.
class PackDataReader {
public:
    explicit PackDataReader(int fd) : fd_(fd), buffer_(kPackCopyChunk) {}

    // Up to max bytes at position; empty at the end of the file or on a read error. A span
    // holds at least min(max, kLead) bytes unless the file ends sooner, so a file's first
    // bytes can be inspected from its first span.
    std::span<const uint8_t> at(uint64_t position, size_t max) {
        const size_t needed = std::min(max, kLead);
        if (position < start_ || position + needed > start_ + length_) refill(position);
        if (position < start_ || position >= start_ + length_) return {};
        const size_t offset = static_cast<size_t>(position - start_);
        return {buffer_.data() + offset, std::min(max, length_ - offset)};
    }

private:
    static constexpr size_t kLead = 64;

    void refill(uint64_t position) {
        int64_t got = pack_io::readAt(fd_, position, buffer_.data(), buffer_.size());
        start_ = position;
        length_ = got > 0 ? static_cast<size_t>(got) : 0;
    }

    int fd_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t length_ = 0;
};

// Packs carry no file modes: programs and scripts are recognised by their first bytes.
bool looksExecutable(std::span<const uint8_t> head) {
    static constexpr uint8_t kElf[] = {0x7f, 'E', 'L', 'F'};
    if (head.size() >= 4 && std::memcmp(head.data(), kElf, 4) == 0) return true;
    return head.size() >= 2 && head[0] == '#' && head[1] == '!';
}

void addOwnerExecute(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0) fchmod(fd, (st.st_mode & 07777) | S_IXUSR);
}

enum class CopyEnd { Written, Failed, Damaged };

// Fills a pending file with a record's data, summing it on the way: the payload is read once,
// and a file whose bytes do not match its checksum never gets its name. onChunk gets each
// chunk's size.
CopyEnd fillEntry(PackDataReader& reader, uint64_t dataRegion, const PackRecord& record, pack_io::PendingFile& out,
                  const std::function<void(size_t)>& onChunk) {
    uint64_t position = dataRegion + record.offset;
    uint64_t remaining = record.size;
    uint32_t sum = 0;
    for (bool first = true; remaining > 0; first = false) {
        auto chunk = reader.at(position, static_cast<size_t>(std::min<uint64_t>(remaining, kPackCopyChunk)));
        if (chunk.empty()) return CopyEnd::Failed;
        if (first && looksExecutable(chunk)) addOwnerExecute(out.fd());
        if (!pack_io::writeAll(out.fd(), chunk.data(), chunk.size())) return CopyEnd::Failed;
        sum = pack_format::addChecksum(sum, chunk.data(), chunk.size());
        position += chunk.size();
        remaining -= chunk.size();
        if (onChunk) onChunk(chunk.size());
    }
    return sum == record.checksum ? CopyEnd::Written : CopyEnd::Damaged;
}

std::string copyProblem(CopyEnd end, const std::string& path) {
    if (end == CopyEnd::Damaged) return path + ": damaged (its bytes do not match its checksum), not written";
    return "cannot write " + path + ": " + pack_io::systemError();
}

// Every folder of the tree is entered through its parent's descriptor, without following a
// link (the root aside: the installation folder may itself be a link the user made), so a
// link planted inside the target cannot lead a write elsewhere.
class TreeExtractor final : public PackTreeVisitor {
public:
    struct Source {
        const std::vector<PackRecord>& records;
        int fd;
        uint64_t dataRegion;
        uint64_t fileSize;
        uint64_t totalSize;
    };
    TreeExtractor(const Source& source, int target) : source_(source), reader_(source.fd), target_(target) {}

    bool enterFolder(uint32_t index, const std::string& path) override {
        const std::string name(platform::lastComponent(path));
        if (!makeFolder(name, path)) return false;
        pack_io::Fd folder = pack_io::openFolderAt(current(), name, index == 0);
        if (!folder) {
            note("cannot enter folder " + path + ": " + pack_io::systemError() + ", skipped with its entries");
            return false;
        }
        leftovers_.emplace_back(folder.get());
        folders_.push_back(std::move(folder));
        return true;
    }

    void leaveFolder(uint32_t) override {
        folders_.pop_back();
        leftovers_.pop_back();
    }

    void emptyFolder(uint32_t, const std::string& path) override {
        makeFolder(std::string(platform::lastComponent(path)), path);
    }

    bool file(uint32_t index, const std::string& path) override {
        const PackRecord& record = source_.records[index];
        if (!pack_format::dataWithin(record, source_.dataRegion, source_.fileSize)) {
            note("entry " + std::to_string(index) + " (" + path + "): data past the end of the file, refused");
            return true;
        }
        const std::string name(platform::lastComponent(path));
        if (pack_io::entryKindAt(current(), name) == pack_io::EntryKind::Folder) {
            note("cannot create " + path + ": a folder of that name is in the way");
            return true;
        }
        pack_io::PendingFile out;
        if (!out.create(current(), name)) {
            note("cannot create " + path + ": " + pack_io::systemError());
            return true;
        }
        const uint64_t before = written_;
        CopyEnd end = fillEntry(reader_, source_.dataRegion, record, out, [this](size_t chunk) {
            written_ += chunk;
            pack_hooks::reportProgress(written_, source_.totalSize);
        });
        if (end == CopyEnd::Written) {
            // Logged before it is named, so a process killed in between leaves nothing unlisted.
            pack_hooks::reportLine("Copyfile:", path);
            if (out.publish()) {
                // Of an earlier run killed while naming it.
                if (!leftovers_.empty()) leftovers_.back().remove(name);
                return true;
            }
        }
        written_ = before;
        note(copyProblem(end, path));
        return true;
    }

    void refused(uint32_t, const std::string& reason) override { note(reason); }

    void note(const std::string& problem) {
        if (!problems_.empty()) problems_ += '\n';
        problems_ += problem;
    }

    uint64_t written() const { return written_; }
    const std::string& problems() const { return problems_; }

private:
    int current() const { return folders_.empty() ? target_ : folders_.back().get(); }

    // Makes (and logs, before it exists) a missing folder; true when a real folder is there.
    bool makeFolder(const std::string& name, const std::string& path) {
        switch (pack_io::entryKindAt(current(), name)) {
        case pack_io::EntryKind::Folder: return true;
        case pack_io::EntryKind::Link:
            // The root's own link is the user's choice of installation folder.
            if (folders_.empty()) return true;
            note(path + " is a symbolic link: not followed, skipped with its entries");
            return false;
        case pack_io::EntryKind::Other: note("cannot create folder " + path + ": a file is in the way"); return false;
        case pack_io::EntryKind::Missing: break;
        }
        pack_hooks::reportLine("Makedir:", path);
        if (mkdirat(current(), name.c_str(), 0777) == 0 || errno == EEXIST) return true;
        note("cannot create folder " + path + ": " + pack_io::systemError() + ", skipped with its entries");
        return false;
    }

    Source source_;
    PackDataReader reader_;
    int target_;
    std::vector<pack_io::Fd> folders_;           // the folders entered, innermost last
    std::vector<pack_io::Leftovers> leftovers_;  // found in each of them on entering
    uint64_t written_ = 0;
    std::string problems_;
};

}  // namespace

int PackFile::extractEntry(const char* outPath, std::string_view name) {
    lastError_.clear();
    if (fd_ < 0) return 0;
    auto match = std::find_if(records_.begin(), records_.end(), [&](const PackRecord& record) {
        return record.isDirectory == 0 && platform::equalNoCase(pack_format::recordName(record), name);
    });
    if (match == records_.end()) return 0;
    std::string path = outPath ? platform::nativePath(outPath) : std::string();
    if (!pack_format::dataWithin(*match, dataRegion_, fileSize_)) {
        lastError_ = std::string(name) + ": data past the end of the file, refused";
        return 1;
    }
    pack_io::AtomicOutput out;
    if (!out.create(path, lastError_)) return 1;
    PackDataReader reader(fd_);
    pack_io::PendingFile& pending = out.pending();
    CopyEnd end = fillEntry(reader, dataRegion_, *match, pending, {});
    if (end != CopyEnd::Written)
        lastError_ = copyProblem(end, path);
    else
        out.commit(lastError_);  // says why when the name cannot be given
    return 1;
}

uint64_t PackFile::extractTree(const char* target) {
    lastError_.clear();
    if (fd_ < 0 || records_.empty()) {
        lastError_ = "no pack is open";
        return 0;
    }
    std::string folder = pack_io::absolutePath(target ? target : ".");
    pack_io::Fd targetFolder = pack_io::openFolderAt(AT_FDCWD, folder, true);
    bool broken = false;
    std::string structure = packTreeProblems(records_, &broken);
    if (!targetFolder || broken) {
        // A damaged directory is refused before anything is written.
        lastError_ = targetFolder ? structure : "cannot enter " + folder + ": " + pack_io::systemError();
        pack_hooks::reportDone();
        return 0;
    }
    TreeExtractor extractor({records_, fd_, dataRegion_, fileSize_, totalSize_}, targetFolder.get());
    std::string linkError;
    std::string root = pack_io::joinPath(folder, pack_format::recordName(records_[0]));
    if (holdsOneFile()) {
        extractor.file(0, root);
    } else if (walkPackTree(records_, root, extractor, linkError) == PackWalkEnd::BrokenLink) {
        extractor.note(linkError);
    }
    lastError_ = extractor.problems();
    pack_hooks::reportDone();
    return extractor.written();
}

}  // namespace coms
