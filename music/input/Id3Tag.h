// The leading ID3v2 tag of an MP3 file: its size as the tag's ten-byte header states it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace music {

constexpr size_t kId3v2HeaderBytes = 10;

// Bytes the tag takes (header, body and a flagged 2.4 footer) when `head` begins with an ID3v2
// header of `length` >= 10 bytes; 0 when it does not. The size is the tag's own claim: it may
// reach past the file's end.
uint64_t Id3v2TagBytes(const uint8_t* head, size_t length);

}  // namespace music
