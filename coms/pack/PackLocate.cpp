// Finding a pack inside a file: the first signature in the first 2 MiB whose head and
// directory fit in what was read.
#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackIo.h"

#include "platform/fs/files.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace coms {

namespace {

// Position of the first signature whose directory lies within bytes, or -1.
int64_t findPack(const std::vector<uint8_t>& bytes) {
    const auto sig = pack_format::signature();
    const uint8_t* begin = bytes.data();
    const uint8_t* end = begin + bytes.size();
    for (const uint8_t* p = begin; end - p >= static_cast<ptrdiff_t>(kPackHeadSize);) {
        const void* hit = memmem(p, static_cast<size_t>(end - p), sig.data(), sig.size());
        if (!hit) return -1;
        const auto* at = static_cast<const uint8_t*>(hit);
        const size_t position = static_cast<size_t>(at - begin);
        if (bytes.size() - position >= kPackHeadSize) {
            // Held in 64 bits so the product below cannot wrap: 44739243 records × 96 would come
            // to just 32 in 32 bits and seem to fit.
            uint64_t count = pack_format::decodeHead(at).recordCount;
            uint64_t directoryEnd = position + kPackHeadSize + count * kPackRecordSize;
            if (count > 0 && directoryEnd <= bytes.size()) return static_cast<int64_t>(position);
        }
        // Moves on by one byte only, so a signature that overlaps or closely follows a rejected
        // one is still found.
        p = at + 1;
    }
    return -1;
}

}  // namespace

PackFile::~PackFile() { close(); }

// Leaves lastError_ and sourceFolder_ alone; open() clears those itself.
void PackFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileSize_ = 0;
    records_.clear();
    totalSize_ = reserved1_ = reserved2_ = 0;
    packStart_ = dataRegion_ = 0;
}

uint32_t PackFile::open(const char* path) {
    close();
    sourceFolder_.clear();
    lastError_.clear();
    std::string name = path ? platform::nativePath(path) : platform::selfExecutable();
    const platform::OpenedFile opened = platform::openRegularFile(name);
    pack_io::Fd fd(opened.fd);
    if (!fd) {
        lastError_ = "cannot open " + name + (opened.notAFile ? ": not a file" : ": " + pack_io::systemError());
        return 0;
    }
    std::vector<uint8_t> window(std::min<uint64_t>(kPackSearchWindow, opened.size));
    int64_t got = pack_io::readAt(fd.get(), 0, window.data(), window.size());
    if (got < 0) {
        lastError_ = "cannot read " + name + ": " + pack_io::systemError();
        return 0;
    }
    window.resize(static_cast<size_t>(got));
    int64_t position = findPack(window);
    if (position < 0) {
        lastError_ = "no pack in " + name;
        return 0;
    }
    const uint8_t* head = window.data() + position;
    pack_format::Head fields = pack_format::decodeHead(head);
    records_.resize(fields.recordCount);
    std::memcpy(records_.data(), head + kPackHeadSize, records_.size() * kPackRecordSize);
    totalSize_ = fields.totalSize;
    reserved1_ = fields.reserved1;
    reserved2_ = fields.reserved2;
    packStart_ = static_cast<uint64_t>(position);
    dataRegion_ = packStart_ + kPackHeadSize + uint64_t{kPackRecordSize} * fields.recordCount;
    fileSize_ = opened.size;
    fd_ = fd.release();
    return fields.recordCount;
}

}  // namespace coms
