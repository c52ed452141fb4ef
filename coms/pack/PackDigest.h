// The pack's strong digest: a SHA-256 over the whole pack, beside the per-file additive
// checksums (which readers keep relying on and which a swap of two bytes passes).
//
// Where it lives, in room the format leaves and readers never look at:
//   head reserved1           kDigestTag ("S256") when a digest is present, 0 in older packs
//   root record name[32..64) the 32 digest bytes (the root's name may then be at most 31 bytes;
//                            a longer one is packed without a digest)
// What it covers, in this order: the data region (totalSize - 44 - 96 x recordCount bytes after
// the directory), the 44 head bytes as stored, then the directory with the 32 digest bytes taken
// as zeros. The data comes first so that a writer hashes it while it streams it out and checks
// the head and directory, known only at the end, last; a reader checks it in one pass.
// It finds damage, not forgery: whoever can rewrite a pack can rewrite its digest.
#pragma once

#include "coms/pack/PackFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace coms {

inline constexpr uint32_t kDigestTag = 0x36353253;  // "S256" in file order
inline constexpr size_t kDigestSize = 32;
inline constexpr size_t kDigestNameOffset = 32;
inline constexpr size_t kDigestMaxRootName = kDigestNameOffset - 1;

using Digest = std::array<uint8_t, kDigestSize>;

// SHA-256 through libcrypto.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, size_t size);
    Digest finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Adds the head and the directory (its digest bytes as zeros) to a hash that already holds the
// data region, and returns the digest.
Digest finishPackDigest(Sha256& hash, const uint8_t* head, const std::vector<PackRecord>& records);

Digest storedDigest(const PackRecord& root);
void storeDigest(PackRecord& root, const Digest& digest);

std::string digestHex(const Digest& digest);

}  // namespace coms
