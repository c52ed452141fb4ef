// Extraction: one entry to a named file, or the whole tree below a target folder, with the
// log lines and progress reports the installer shows. Entries whose data does not lie wholly
// in the file are refused rather than written short, and a copy that fails halfway is removed,
// so no extracted file looks whole when it is not.
#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackHooks.h"
#include "coms/pack/PackIo.h"
#include "coms/pack/PackTree.h"

#include "platform/fs/files.h"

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

enum class CopyEnd { Written, NotCreated, Failed };

// Copies a record's data to path (created or truncated). onChunk gets each chunk's size.
// A failed copy leaves no file behind.
CopyEnd copyEntry(PackDataReader& reader, uint64_t dataRegion, const PackRecord& record,
                  const std::string& path, const std::function<void(size_t)>& onChunk) {
    pack_io::Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out) return CopyEnd::NotCreated;
    uint64_t position = dataRegion + record.offset;
    uint64_t remaining = record.size;
    bool ok = true;
    for (bool first = true; ok && remaining > 0; first = false) {
        auto chunk = reader.at(position, static_cast<size_t>(std::min<uint64_t>(remaining, kPackCopyChunk)));
        if (chunk.empty()) {
            ok = false;
            break;
        }
        if (first && looksExecutable(chunk)) addOwnerExecute(out.get());
        ok = pack_io::writeAll(out.get(), chunk.data(), chunk.size());
        position += chunk.size();
        remaining -= chunk.size();
        if (ok && onChunk) onChunk(chunk.size());
    }
    if (ok && out.close()) return CopyEnd::Written;
    out.reset();
    unlink(path.c_str());
    return CopyEnd::Failed;
}

class TreeExtractor : public PackTreeVisitor {
public:
    struct Source {
        const std::vector<PackRecord>& records;
        int fd;
        uint64_t dataRegion;
        uint64_t fileSize;
        uint64_t totalSize;
    };
    explicit TreeExtractor(const Source& source) : source_(source), reader_(source.fd) {}

    bool enterFolder(uint32_t, const std::string& path) override {
        if (makeFolder(path)) return true;
        if (platform::isDirectory(path)) return true;
        note("cannot create folder " + path + ", skipped with its entries");
        return false;
    }

    void emptyFolder(uint32_t, const std::string& path) override {
        if (!makeFolder(path) && !platform::isDirectory(path)) note("cannot create folder " + path);
    }

    bool file(uint32_t index, const std::string& path) override {
        const PackRecord& record = source_.records[index];
        if (!pack_format::dataWithin(record, source_.dataRegion, source_.fileSize)) {
            note("entry " + std::to_string(index) + " (" + path + "): data past the end of the file, refused");
            return true;
        }
        uint64_t before = written_;
        CopyEnd end = copyEntry(reader_, source_.dataRegion, record, path, [this](size_t chunk) {
            written_ += chunk;
            pack_hooks::reportProgress(written_, source_.totalSize);
        });
        if (end == CopyEnd::Written) {
            pack_hooks::reportLine("Copyfile:", path);
        } else {
            written_ = before;
            note((end == CopyEnd::NotCreated ? "cannot create " : "cannot write ") + path);
        }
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
    // True when the folder was made (and logged); false when it was there or cannot be.
    static bool makeFolder(const std::string& path) {
        if (mkdir(path.c_str(), 0777) != 0) return false;
        pack_hooks::reportLine("Makedir:", path);
        return true;
    }

    Source source_;
    PackDataReader reader_;
    uint64_t written_ = 0;
    std::string problems_;
};

}  // namespace

int PackFile::extractEntry(const char* outPath, std::string_view name) {
    lastError_.clear();
    if (fd_ < 0) return 0;
    auto match = std::find_if(records_.begin(), records_.end(), [&](const PackRecord& record) {
        return record.isDirectory == 0 && pack_format::sameNameNoCase(pack_format::recordName(record), name);
    });
    if (match == records_.end()) return 0;
    std::string path = outPath ? platform::nativePath(outPath) : std::string();
    if (!pack_format::dataWithin(*match, dataRegion_, fileSize_)) {
        lastError_ = std::string(name) + ": data past the end of the file, refused";
        return 1;
    }
    PackDataReader reader(fd_);
    CopyEnd end = copyEntry(reader, dataRegion_, *match, path, {});
    if (end != CopyEnd::Written) lastError_ = (end == CopyEnd::NotCreated ? "cannot create " : "cannot write ") + path;
    return 1;
}

uint64_t PackFile::extractTree(const char* target) {
    lastError_.clear();
    if (fd_ < 0 || records_.empty()) {
        lastError_ = "no pack is open";
        return 0;
    }
    std::string folder = pack_io::absolutePath(target ? target : ".");
    if (!platform::isDirectory(folder)) {
        lastError_ = "cannot enter " + folder;
        pack_hooks::reportDone();
        return 0;
    }
    TreeExtractor extractor({records_, fd_, dataRegion_, fileSize_, totalSize_});
    std::string linkError;
    std::string root = pack_io::joinPath(folder, pack_format::recordName(records_[0]));
    if (walkPackTree(records_, root, extractor, linkError) == PackWalkEnd::BrokenLink) extractor.note(linkError);
    lastError_ = extractor.problems();
    pack_hooks::reportDone();
    return extractor.written();
}

}  // namespace coms
