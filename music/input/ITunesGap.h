// The gapless figures iTunes writes into an ID3v2 comment described "iTunSMPB": the encoder's
// delay and padding and the song's own sample count, as hexadecimal words. Read from the tag at
// the file's start, frame by frame, so a large picture in the tag is passed over unread. Tags
// that are unsynchronised or carry an extended header are not looked into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace music {

struct ITunesGap {
    uint32_t delay = 0, padding = 0;
    uint64_t samples = 0;
};

// The figures of a comment's text (" 00000000 00000240 000003C4 000000000000AC44 ..."); none
// when it holds fewer than four words or no samples.
std::optional<ITunesGap> ParseITunSMPB(const std::string& text);

// Looks through the ID3v2 tag of `tagBytes` at the file's start; the file's position is left
// anywhere.
std::optional<ITunesGap> ReadITunesGap(FILE* file, uint64_t tagBytes);

}  // namespace music
