// The pack's strong digest, beside the per-file additive checksums (which readers keep relying
// on and which a swap of two bytes passes): SHA-256 over the whole pack, taken as a list of
// pieces so that a reader checks it on several cores at once.
//
// Where it lives, in room the format leaves and readers never look at:
//   head reserved1           kDigestTag ("S256") when a digest is present, 0 in older packs
//   root record name[32..64) the 32 digest bytes (the root's name may then be at most 31 bytes;
//                            a longer one is packed without a digest)
// What it is: SHA-256 of, in this order, the SHA-256 of each 4 MiB piece of the data region
// (totalSize - 44 - 96 x recordCount bytes after the directory; the last piece shorter, none
// when it is empty), the 44 head bytes as stored, and the directory with the 32 digest bytes
// taken as zeros. The data comes first so that a writer hashes it while it streams it out and
// the head and directory, known only at the end, last.
// It finds damage, not forgery: whoever can rewrite a pack can rewrite its digest.
#pragma once

#include "coms/pack/PackFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coms {

inline constexpr uint32_t kDigestTag = 0x36353253;  // "S256" in file order
inline constexpr size_t kDigestSize = 32;
inline constexpr size_t kDigestNameOffset = 32;
inline constexpr size_t kDigestMaxRootName = kDigestNameOffset - 1;
inline constexpr size_t kDigestPiece = 4 * 1024 * 1024;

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

// The digests of the data region's pieces, fed the data in order, in blocks of any size.
class PieceHashes {
public:
    void add(const uint8_t* data, size_t size);
    // The list, the last (short) piece included.
    const std::vector<Digest>& finish();

private:
    std::unique_ptr<Sha256> piece_;
    size_t inPiece_ = 0;
    std::vector<Digest> digests_;
};

// PieceHashes fed on a thread of its own, so that hashing a block overlaps reading or writing
// the next: add() waits until the block before has been hashed, then hands this one over. A
// block must stay unchanged until the next add() or pieces() returns.
class BackgroundHash {
public:
    BackgroundHash();
    ~BackgroundHash();
    BackgroundHash(const BackgroundHash&) = delete;
    BackgroundHash& operator=(const BackgroundHash&) = delete;
    void add(const uint8_t* data, size_t size);
    // Once every block added so far is hashed.
    const std::vector<Digest>& pieces();

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

// The pack's digest from its pieces' digests, its head and its directory.
Digest packDigest(const std::vector<Digest>& pieces, const uint8_t* head, const std::vector<PackRecord>& records);

Digest storedDigest(const PackRecord& root);
void storeDigest(PackRecord& root, const Digest& digest);

std::string digestHex(const Digest& digest);

}  // namespace coms
