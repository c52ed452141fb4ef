// Writing a pack from a filled record table: head and table, then each file's bytes in walk
// order with its checksum (and into the pack's digest as they leave), then the completed head
// and table, digest included, over the placeholders. The pack
// is written under a temporary name and renamed at the end, so a failed write leaves nothing
// that looks like a pack.
#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackDigest.h"
#include "coms/pack/FolderFiles.h"
#include "coms/pack/PackIo.h"
#include "coms/pack/PackTree.h"

#include "platform/fs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace coms {

namespace {

// Files are read straight into one 256 KiB buffer that is written out when full, so many
// small files leave in one write; it is hashed on a thread of its own while it is written and
// the other buffer fills.
class TreeWriter final : public PackTreeVisitor {
public:
    TreeWriter(std::vector<PackRecord>& records, int out, uint64_t dataLimit, std::string& notes)
        : records_(records),
          out_(out),
          dataLimit_(dataLimit),
          notes_(notes),
          buffer_(kPackCopyChunk),
          spare_(kPackCopyChunk) {}

    bool enterFolder(uint32_t, const std::string& path) override {
        if (platform::isDirectory(path)) return true;
        note("cannot read folder " + path + ", its entries are packed empty");
        return false;
    }

    void emptyFolder(uint32_t, const std::string&) override {}

    bool file(uint32_t index, const std::string& path) override {
        const platform::OpenedFile opened = platform::openRegularFile(path);
        pack_io::Fd in(opened.fd);
        if (!in) {
            note("cannot read " + path + ", packed empty");
            return true;
        }
        const uint64_t length = opened.size;
        if (position_ + length > dataLimit_) {
            note("the pack would exceed the format's 4 GiB at " + path);
            failed_ = true;
            return false;
        }
        if (length > kPackCopyChunk) posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        uint64_t copied = 0;
        uint32_t sum = 0;
        while (copied < length) {
            if (used_ == buffer_.size() && !flush()) return false;
            size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - used_, length - copied));
            int64_t got = pack_io::readFully(in.get(), buffer_.data() + used_, want);
            if (got > 0) {
                sum = pack_format::addChecksum(sum, buffer_.data() + used_, static_cast<size_t>(got));
                used_ += static_cast<size_t>(got);
                copied += static_cast<uint64_t>(got);
            }
            if (got < static_cast<int64_t>(want)) {
                note("cannot read all of " + path + ", packed " + std::to_string(copied) + " bytes");
                break;
            }
        }
        PackRecord& record = records_[index];
        record.offset = static_cast<uint32_t>(position_);
        record.size = static_cast<uint32_t>(copied);
        record.checksum = sum;
        position_ += copied;
        return true;
    }

    void refused(uint32_t, const std::string& reason) override { note(reason); }

    bool flush() {
        if (used_ == 0) return true;
        hash_.add(buffer_.data(), used_);  // spare_ is hashed once this returns
        if (!pack_io::writeAll(out_, buffer_.data(), used_)) {
            note("cannot write the pack: " + pack_io::systemError());
            failed_ = true;
            return false;
        }
        buffer_.swap(spare_);
        used_ = 0;
        return true;
    }

    bool failed() const { return failed_; }
    uint64_t dataSize() const { return position_; }
    const std::vector<Digest>& pieces() { return hash_.pieces(); }

    void note(const std::string& text) {
        if (!notes_.empty()) notes_ += '\n';
        notes_ += text;
    }

private:
    std::vector<PackRecord>& records_;
    int out_;
    uint64_t dataLimit_;
    std::string& notes_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> spare_;
    size_t used_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
    BackgroundHash hash_;  // last: done with both buffers before they go
};

// A file's place in the data is filled in by the write; what a table held before is not data.
void clearFileData(std::vector<PackRecord>& records) {
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        records[i].offset = records[i].size = records[i].checksum = 0;
    }
}

// Copies the first length bytes of the file at path to out, at out's current position.
bool copyProgram(const std::string& path, uint64_t length, int out, std::string& error) {
    const platform::OpenedFile opened = platform::openRegularFile(path);
    pack_io::Fd in(opened.fd);
    if (!in || opened.size < length) {
        error = "cannot read the program " + path +
                (in ? ": shorter than " + std::to_string(length) + " bytes" : ": " + pack_io::systemError());
        return false;
    }
    std::vector<uint8_t> chunk(kPackCopyChunk);
    for (uint64_t left = length; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        const int64_t got = pack_io::readFully(in.get(), chunk.data(), want);
        if (got != static_cast<int64_t>(want) || !pack_io::writeAll(out, chunk.data(), want)) {
            error = "cannot copy the program " + path + ": " + pack_io::systemError();
            return false;
        }
        left -= want;
    }
    return true;
}

}  // namespace

bool PackFile::write(const char* outPath) { return writePack(outPath, {}, 0); }

bool PackFile::writeAppended(const char* outPath, const std::string& program, uint64_t programBytes) {
    return writePack(outPath, program, programBytes);
}

bool PackFile::writePack(const char* outPath, const std::string& program, uint64_t programBytes) {
    lastError_.clear();
    if (records_.empty()) {
        lastError_ = "nothing to write: the record table is empty";
        return false;
    }
    if (records_.size() > kPackMaxRecords) {
        lastError_ = "the table holds " + std::to_string(records_.size()) + " records, more than the " +
                     std::to_string(kPackMaxRecords) + " a pack can hold";
        return false;
    }
    std::string rootName(pack_format::recordName(records_[0]));
    std::string output = outPath ? std::string(outPath) : rootName + ".pck";
    std::string rootPath = sourceFolder_.empty() ? pack_io::absolutePath(rootName) : sourceFolder_;
    const uint64_t dataStart = kPackHeadSize + uint64_t{kPackRecordSize} * records_.size();

    pack_io::AtomicOutput out;
    if (!out.create(output, lastError_)) return false;
    if (programBytes > 0 &&
        (!copyProgram(program, programBytes, out.fd(), lastError_) || fchmod(out.fd(), 0755) != 0)) {
        if (lastError_.empty()) lastError_ = "cannot write " + output + ": " + pack_io::systemError();
        return false;
    }
    const uint64_t start = programBytes;
    if (lseek(out.fd(), static_cast<off_t>(start + dataStart), SEEK_SET) < 0) {
        lastError_ = "cannot write " + output + ": " + pack_io::systemError();
        return false;
    }
    clearFileData(records_);
    std::string notes;
    TreeWriter writer(records_, out.fd(), UINT32_MAX - dataStart, notes);
    std::string linkError;
    PackWalkEnd end = walkPackTree(records_, rootPath, writer, linkError);
    if (end == PackWalkEnd::BrokenLink) writer.note(linkError);
    bool ok = end == PackWalkEnd::Complete && writer.flush() && !writer.failed();

    const uint64_t total = dataStart + writer.dataSize();
    const bool digested = rootName.size() <= kDigestMaxRootName;
    reserved1_ = digested ? kDigestTag : 0;
    if (digested) storeDigest(records_[0], Digest{});  // a longer name runs into that room
    auto head = pack_format::encodeHead({static_cast<uint32_t>(total), recordCount(), reserved1_, reserved2_});
    if (digested) {
        storeDigest(records_[0], packDigest(writer.pieces(), head.data(), records_));
    } else {
        writer.note("packed without a digest: the folder's name is longer than " + std::to_string(kDigestMaxRootName) +
                    " bytes");
    }
    ok = ok && pack_io::writeAllAt(out.fd(), start, head.data(), head.size()) &&
         pack_io::writeAllAt(out.fd(), start + kPackHeadSize, records_.data(), records_.size() * kPackRecordSize);
    if (ok && !out.commit(notes)) ok = false;
    if (!ok && notes.empty()) notes = "cannot write " + output + ": " + pack_io::systemError();
    lastError_ = notes;
    if (!ok) return false;
    totalSize_ = static_cast<uint32_t>(total);
    packStart_ = start;
    dataRegion_ = start + dataStart;
    return true;
}

}  // namespace coms
