/*
 * Counts decoded sample frames and keeps of each block the part that lies inside the song's span.
 * TakeTag picks the source of the figures, Start turns them into the span, and Keep moves the
 * count on block by block; SeekTo sets it anew after a jump.
 */
#include "music/decode/SongTrim.h"

#include <algorithm>
#include <cstring>

namespace music {

void SongTrim::TakeTag(const VbrHeader* tag, const ITunesGap* itunes) {
    tagFrame_ = tag != nullptr;
    tagged_ = {};
    if (tag && tag->encoderDelay >= 0 && (tag->flags & VbrHeader::kFramesFlag))
        tagged_ = {true, static_cast<uint32_t>(tag->encoderDelay), static_cast<uint32_t>(tag->encoderPadding),
                   tag->frames, 0};
    else if (itunes)
        tagged_ = {true, itunes->delay, itunes->padding, 0, itunes->samples};
    span_ = {};
    decodedSamples_ = 0;
}

void SongTrim::Start(uint32_t samplesPerBlock) {
    span_ = {};
    decodedSamples_ = 0;
    if (!tagged_.known) return;
    const uint64_t begin = tagged_.delay + kDecoderDelay;
    if (tagged_.samples) {
        span_ = {true, begin, begin + tagged_.samples};
        return;
    }
    // With 100 frames of 1152, delay 576 and padding 1000 the span is [1105, 114729): 113624
    // samples, which is 115200 less delay and padding.
    const uint64_t samples = static_cast<uint64_t>(tagged_.frames) * samplesPerBlock;
    span_ = {true, begin, samples + kDecoderDelay - std::min<uint64_t>(tagged_.padding, samples)};
}

void SongTrim::SeekTo(int32_t frame, uint32_t samplesPerBlock) {
    // The tag frame adds no samples, so behind one frame 10 starts at 9 * 1152 = 10368.
    decodedSamples_ = static_cast<uint64_t>(std::max(frame - (tagFrame_ ? 1 : 0), 0)) * samplesPerBlock;
}

uint32_t SongTrim::Keep(uint8_t* block, uint32_t written, uint32_t blockBytes, uint32_t bytesPerFrame) {
    const uint64_t first = decodedSamples_, count = written / bytesPerFrame;
    decodedSamples_ += count;
    if (!span_.known) {
        if (written > 0 && written < blockBytes) memset(block + written, 0, blockBytes - written);
        return written > 0 ? blockBytes : 0;
    }
    const uint64_t from = std::max(first, span_.begin), to = std::min(first + count, span_.end);
    if (to <= from) return 0;
    // A span that begins at 1105 leaves 47 of the first 1152 samples; source and target can
    // overlap, hence memmove.
    if (from > first) memmove(block, block + (from - first) * bytesPerFrame, (to - from) * bytesPerFrame);
    return static_cast<uint32_t>((to - from) * bytesPerFrame);
}

// The test wants eleven set bits, 0xFF and the top three of the next byte, so the MPEG 2.5 sync
// matches too.
bool NextSyncSkip(const uint8_t* window, uint32_t length, uint32_t& drop) {
    uint32_t i = 0;
    while (i + 2 < length && !(window[i + 1] == 0xFF && (window[i + 2] >> 4) >= 0xE)) ++i;
    if (i + 2 >= length) i = length - 1;
    drop = i + 1;
    return i > 0 && i < length - 1;
}

}  // namespace music
