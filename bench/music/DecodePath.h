// The decode stage's path over a whole MP3 file held in memory, for the benches: the stream's
// first header is found as the stage finds it, then one frame at a time goes through
// MpegDecoder into a block, and a frame the decoder refuses is passed over a byte at a time,
// as the stage's frame search does. Gapless trimming is not applied.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace musicbench {

// Room for the PCM of one MPEG-1 stereo frame, the most a block holds.
constexpr uint32_t kBlockBytes = 4608;

// Decodes `file` frame by frame. Before each frame `blockFor(samples)` is told the samples per
// channel decoded so far and gives where the frame's PCM goes (kBlockBytes of room), or null to
// stop there. Returns the samples per channel decoded; 0 when the file holds no stream.
uint64_t DecodeEachFrame(const std::vector<uint8_t>& file, const std::function<uint8_t*(uint64_t)>& blockFor);

}  // namespace musicbench
