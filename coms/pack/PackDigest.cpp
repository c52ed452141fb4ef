#include "coms/pack/PackDigest.h"

#include "coms/pack/PackIo.h"

#include <openssl/evp.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace coms {

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr); }

Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) { EVP_DigestUpdate(context_->md, data, size); }

Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest.data(), &length);
    return digest;
}

Digest finishPackDigest(Sha256& hash, const uint8_t* head, const std::vector<PackRecord>& records) {
    hash.update(head, kPackHeadSize);
    if (!records.empty()) {
        PackRecord root = records[0];
        storeDigest(root, Digest{});
        hash.update(&root, sizeof root);
        hash.update(records.data() + 1, (records.size() - 1) * sizeof(PackRecord));
    }
    return hash.finish();
}

Digest storedDigest(const PackRecord& root) {
    Digest digest{};
    std::memcpy(digest.data(), root.name + kDigestNameOffset, kDigestSize);
    return digest;
}

void storeDigest(PackRecord& root, const Digest& digest) {
    std::memcpy(root.name + kDigestNameOffset, digest.data(), kDigestSize);
}

std::string digestHex(const Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

bool PackFile::hasDigest() const { return reserved1_ == kDigestTag; }

// The check reads the data region in large sequential blocks: one pass, as fast as the hash.
DigestCheck PackFile::checkDigest(std::string& detail) const {
    detail.clear();
    if (fd_ < 0 || records_.empty()) {
        detail = "no pack is open";
        return DigestCheck::Unreadable;
    }
    if (reserved1_ != kDigestTag) return DigestCheck::Absent;
    const uint64_t directoryEnd = kPackHeadSize + uint64_t{kPackRecordSize} * records_.size();
    if (totalSize_ < directoryEnd || packStart_ + totalSize_ > fileSize_) {
        detail = "the pack is cut short: it should hold " + std::to_string(totalSize_) + " bytes";
        return DigestCheck::Differs;
    }
    uint8_t head[kPackHeadSize];
    if (pack_io::readAt(fd_, packStart_, head, sizeof head) != static_cast<int64_t>(sizeof head)) {
        detail = "cannot read the pack: " + pack_io::systemError();
        return DigestCheck::Unreadable;
    }
    posix_fadvise(fd_, static_cast<off_t>(dataRegion_), 0, POSIX_FADV_SEQUENTIAL);
    Sha256 hash;
    std::vector<uint8_t> block(4 * 1024 * 1024);
    uint64_t position = dataRegion_;
    uint64_t remaining = totalSize_ - directoryEnd;
    while (remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, block.size()));
        const int64_t got = pack_io::readAt(fd_, position, block.data(), want);
        if (got <= 0) {
            detail = got < 0 ? "cannot read the pack: " + pack_io::systemError() : "the pack is cut short";
            return got < 0 ? DigestCheck::Unreadable : DigestCheck::Differs;
        }
        hash.update(block.data(), static_cast<size_t>(got));
        position += static_cast<uint64_t>(got);
        remaining -= static_cast<uint64_t>(got);
    }
    const Digest computed = finishPackDigest(hash, head, records_);
    const Digest stored = storedDigest(records_[0]);
    if (computed == stored) return DigestCheck::Matches;
    detail = "its SHA-256 is " + digestHex(computed) + ", not the " + digestHex(stored) + " it was built with";
    return DigestCheck::Differs;
}

}  // namespace coms
