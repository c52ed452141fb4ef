// Reading whole entries into memory: from the open pack by name, else from a loose file.
#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackIo.h"

#include "platform/fs/files.h"
#include "platform/text/Blanks.h"

#include <algorithm>

namespace coms {

namespace {

// Reads up to want bytes at from into buffer under readEntry's buffer rules; returns the count.
uint32_t fillBuffer(int fd, uint64_t from, uint64_t want, uint32_t limit, std::vector<uint8_t>& buffer) {
    const size_t length = static_cast<size_t>(want);
    // Without a limit the buffer is replaced and sized with one spare byte for a closing zero.
    if (limit == 0) {
        buffer.assign(length + 1, 0);
    } else if (buffer.size() < length) {
        // A limited read only ever grows the buffer, so bytes past the returned count may be left
        // from an earlier read, and no closing zero is added.
        buffer.resize(length);
    }
    int64_t got = pack_io::readAt(fd, from, buffer.data(), length);
    // A failed read counts as 0 bytes, so the caller gets an empty result rather than an error.
    uint32_t count = got > 0 ? static_cast<uint32_t>(got) : 0;
    if (limit == 0) {
        // The closing zero is not counted: 5 bytes wanted but 3 read leave a buffer of 4 and a
        // count of 3.
        buffer.resize(count + 1);
        buffer[count] = 0;
    }
    return count;
}

// The comparison comes first because the unsigned subtraction would wrap: position 120 in a file
// of 100 gives 0, not a huge length.
uint64_t bytesFrom(uint64_t position, uint64_t fileSize) { return position < fileSize ? fileSize - position : 0; }

}  // namespace

int PackFile::readFromPack(uint32_t index, std::vector<uint8_t>& buffer, uint32_t& count, uint32_t start,
                           uint32_t limit) {
    const PackRecord& record = records_[index];
    uint64_t length = (limit != 0 && limit <= record.size) ? limit : record.size;
    uint64_t from = dataRegion_ + record.offset + start;
    // Clamping to the file's end keeps a damaged record size from setting the allocation: from 900
    // in a file of 1,000, a size of 500 reads 100.
    count = fillBuffer(fd_, from, std::min(length, bytesFrom(from, fileSize_)), limit, buffer);
    return kEntryFromPack;
}

int PackFile::readEntry(std::string_view path, std::vector<uint8_t>& buffer, uint32_t& count, uint32_t start,
                        uint32_t limit) {
    if (fd_ >= 0) {
        std::string_view wanted = platform::lastComponent(path);
        int64_t match = -1;
        for (size_t i = 0; i < records_.size(); ++i) {
            // A folder's offset and size are counts, not data.
            if (records_[i].isDirectory == 0 && platform::equalNoCase(pack_format::recordName(records_[i]), wanted))
                match = static_cast<int64_t>(i);
        }
        if (match >= 0) return readFromPack(static_cast<uint32_t>(match), buffer, count, start, limit);
    }
    std::string name = platform::nativePath(path);
    const platform::OpenedFile opened = platform::openRegularFile(name);
    pack_io::Fd fd(opened.fd);
    if (!fd) return kEntryNotFound;
    uint64_t length = opened.size;
    if (limit != 0 && limit < length) length = limit;
    count = fillBuffer(fd.get(), start, std::min(length, bytesFrom(start, opened.size)), limit, buffer);
    return kEntryFromFile;
}

// sum is written only on success. An empty entry reads nothing and succeeds with 0.
bool PackFile::checksumEntry(uint32_t index, uint32_t& sum) const {
    if (fd_ < 0 || index >= records_.size()) return false;
    const PackRecord& record = records_[index];
    if (record.isDirectory != 0 || !pack_format::dataWithin(record, dataRegion_, fileSize_)) return false;
    std::vector<uint8_t> chunk(std::min<size_t>(kPackCopyChunk, record.size));
    uint64_t position = dataRegion_ + record.offset;
    uint64_t remaining = record.size;
    uint32_t total = 0;
    while (remaining > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, chunk.size()));
        int64_t got = pack_io::readAt(fd_, position, chunk.data(), want);
        // A read of 0 bytes must also end the loop, since remaining would never shrink.
        if (got <= 0) return false;
        // The running total is passed back in, so the sum carries on from chunk to chunk; a short
        // read just makes the next one start earlier.
        total = pack_format::addChecksum(total, chunk.data(), static_cast<size_t>(got));
        position += static_cast<uint64_t>(got);
        remaining -= static_cast<uint64_t>(got);
    }
    sum = total;
    return true;
}

}  // namespace coms
