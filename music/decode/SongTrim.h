// A decoded stream cut down to the song's own samples. When the stream's first frame carries a
// LAME extension (with the frame count), the encoder's delay and padding it records, with the
// decoder's own delay, are cut off, so the samples are exactly those that were encoded; such
// blocks may be shorter than a frame. Without one, iTunes' record in the ID3v2 tag (delay and
// sample count, the delay counted as LAME counts it) does the same. Without that record nothing is cut and every block is one
// whole frame, a short one padded with silence. Synchronous and owned by one thread.
#pragma once

#include <cstdint>

#include "music/decode/MpegHeader.h"
#include "music/input/ITunesGap.h"

namespace music {

class SongTrim {
public:
    // libmpg123's synthesis delay of Layer III, which encoders count in their delay.
    static constexpr uint32_t kDecoderDelay = 529;

    // Takes what the first frame's tag says (null: no tag), else what the ID3v2 tag's iTunes
    // record says (null: none); counting starts again.
    void TakeTag(const VbrHeader* tag, const ITunesGap* itunes = nullptr);
    // True when the first frame holds the tag and decodes to nothing.
    bool TagFrame() const { return tagFrame_; }
    // The song's span, once the blocks' samples per frame are known.
    void Start(uint32_t samplesPerBlock);
    // A seek to the frame: counting goes on from there.
    void SeekTo(int32_t frame, uint32_t samplesPerBlock);
    // Cuts the decoded frame in the block (written bytes of blockBytes room, bytesPerFrame a
    // sample frame) to the song's samples, moved to the block's start; returns the bytes to keep.
    uint32_t Keep(uint8_t* block, uint32_t written, uint32_t blockBytes, uint32_t bytesPerFrame);

private:
    struct TaggedLength {
        bool known = false;
        uint32_t delay = 0, padding = 0, frames = 0;
        uint64_t samples = 0;  // the song's own, when recorded; else from frames and padding
    } tagged_;
    // The song's samples within the decoded stream, [begin, end) counted in sample frames.
    struct SongSpan {
        bool known = false;
        uint64_t begin = 0, end = 0;
    } span_;
    bool tagFrame_ = false;
    uint64_t decodedSamples_ = 0;
};

// The decode stage's sync search over one window after a frame it could not use: sets the bytes
// to drop, up to just before the next frame sync after the window's first two bytes, or all
// but the last byte when there is none; true when a sync was found.
bool NextSyncSkip(const uint8_t* window, uint32_t length, uint32_t& drop);

}  // namespace music
