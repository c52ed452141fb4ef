// Byte-level pieces of the pack format shared by reader and writer: the signature, the head,
// record names and the checksum. Records are kept in memory in their file layout, which is
// the host's on the little-endian machines the suite runs on.
#pragma once

#include "coms/pack/PackFile.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace coms::pack_format {

static_assert(std::endian::native == std::endian::little, "records are used in file layout");

inline constexpr size_t kSignatureSize = 24;

// The signature is never stored whole in the program: a program carrying a pack of its own
// searches its own file, and must not find the signature in its constant data first.
std::array<uint8_t, kSignatureSize> signature();

struct Head {
    uint32_t totalSize = 0;
    uint32_t recordCount = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};

// Reads the words after a signature found at bytes[0] (at least kPackHeadSize bytes).
Head decodeHead(const uint8_t* bytes);
std::array<uint8_t, kPackHeadSize> encodeHead(const Head& head);

// The name up to its terminating zero (all 64 bytes, *terminated false, when there is none).
std::string_view recordName(const PackRecord& record, bool* terminated = nullptr);

// A name that may become one component of a path inside the target folder: terminated,
// not empty, no separator of either kind nor control character, not "." or "..".
bool nameIsSafe(const PackRecord& record);

// Whether a file record's data lies wholly inside a file of fileSize bytes.
inline bool dataWithin(const PackRecord& record, uint64_t dataRegion, uint64_t fileSize) {
    return dataRegion + record.offset + record.size <= fileSize;
}

// Sum of bytes as unsigned 8-bit values, added to sum modulo 2^32.
uint32_t addChecksum(uint32_t sum, const uint8_t* data, size_t size);

}  // namespace coms::pack_format
