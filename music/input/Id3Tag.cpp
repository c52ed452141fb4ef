#include "music/input/Id3Tag.h"

#include <cstring>

namespace music {

namespace {
constexpr uint8_t kFooterFlag = 0x10;
}  // namespace

// Every version (2.2, 2.3, 2.4) states its size the same way; a picture inside the tag can hold
// anything, frame syncs too, so the tag is skipped whole rather than searched.
uint64_t Id3v2TagBytes(const uint8_t* head, size_t length) {
    if (length < kId3v2HeaderBytes || memcmp(head, "ID3", 3) != 0) return 0;
    uint64_t size = (static_cast<uint64_t>(head[6] & 0x7F) << 21) | ((head[7] & 0x7F) << 14) | ((head[8] & 0x7F) << 7) |
                    (head[9] & 0x7F);
    size += kId3v2HeaderBytes;
    if (head[3] == 4 && (head[5] & kFooterFlag)) size += kId3v2HeaderBytes;
    return size;
}

}  // namespace music
