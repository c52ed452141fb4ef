/*
 * Converts between raw pack bytes and the values the module works with, holding no state and
 * opening no file. Opening a pack searches for the bytes of signature() and hands the match to
 * decodeHead, while encodeHead lays the same fields out again at the same offsets. addChecksum can
 * take a file chunk by chunk, each call starting from the sum the last one returned.
 */
#include "coms/pack/PackFormat.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace coms::pack_format {

namespace {

constexpr uint8_t kMask = 0x5A;
constexpr uint8_t kMaskedSignature[kSignatureSize] = {
    0xDC ^ kMask, 0x8A ^ kMask, 0x67 ^ kMask, 0x15 ^ kMask, 0x55 ^ kMask, 0x78 ^ kMask, 0x56 ^ kMask, 0x22 ^ kMask,
    0xAA ^ kMask, 0x6D ^ kMask, 0x35 ^ kMask, 0xF3 ^ kMask, 0x59 ^ kMask, 0x34 ^ kMask, 0xA2 ^ kMask, 0xEE ^ kMask,
    0x0C ^ kMask, 0x3B ^ kMask, 0x45 ^ kMask, 0x41 ^ kMask, 0x1A ^ kMask, 0xA8 ^ kMask, 0x6C ^ kMask, 0x16 ^ kMask,
};

// Copied rather than read through a cast pointer: a head may start at any byte of a file, so its
// words may be unaligned.
uint32_t loadWord(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void storeWord(uint8_t* p, uint32_t value) { std::memcpy(p, &value, sizeof value); }

}  // namespace

std::array<uint8_t, kSignatureSize> signature() {
    // volatile keeps the compiler from folding the unmasked bytes back into constant data.
    volatile uint8_t mask = kMask;
    std::array<uint8_t, kSignatureSize> bytes{};
    for (size_t i = 0; i < kSignatureSize; ++i) bytes[i] = kMaskedSignature[i] ^ mask;
    return bytes;
}

Head decodeHead(const uint8_t* bytes) {
    return Head{loadWord(bytes + 28), loadWord(bytes + 32), loadWord(bytes + 36), loadWord(bytes + 40)};
}

std::array<uint8_t, kPackHeadSize> encodeHead(const Head& head) {
    std::array<uint8_t, kPackHeadSize> bytes{};
    auto sig = signature();
    std::memcpy(bytes.data(), sig.data(), sig.size());
    storeWord(bytes.data() + 24, 0);
    storeWord(bytes.data() + 28, head.totalSize);
    storeWord(bytes.data() + 32, head.recordCount);
    storeWord(bytes.data() + 36, head.reserved1);
    storeWord(bytes.data() + 40, head.reserved2);
    return bytes;
}

std::string_view recordName(const PackRecord& record, bool* terminated) {
    // The view points into the record itself, so it is valid only while the record stays where it
    // is.
    size_t length = strnlen(record.name, sizeof record.name);
    if (terminated) *terminated = length < sizeof record.name;
    return std::string_view(record.name, length);
}

bool nameIsSafe(const PackRecord& record) {
    bool terminated = false;
    std::string_view name = recordName(record, &terminated);
    // A control character could split a line of the install log that lists the name.
    auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    // Bytes from 0x80 up pass, so UTF-8 names are accepted; without the unsigned cast a signed
    // char would make them negative and refuse them.
    return terminated && !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos && std::none_of(name.begin(), name.end(), control);
}

uint32_t addChecksum(uint32_t sum, const uint8_t* data, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    // psadbw against zero adds 16 bytes into two 64-bit lanes at once.
    __m128i zero = _mm_setzero_si128();
    __m128i total = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        total = _mm_add_epi64(total, _mm_sad_epu8(block, zero));
    }
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), total);
    // Cutting the lanes to 32 bits keeps the sum modulo 2^32. For 20 bytes of 0xFF the one block
    // gives 2040 + 2040 = 4080 and the loop below adds 4 × 255, 5100 in all.
    sum += static_cast<uint32_t>(lanes[0] + lanes[1]);
#endif
    for (; i < size; ++i) sum += data[i];
    return sum;
}

}  // namespace coms::pack_format
