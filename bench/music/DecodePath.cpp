/*
 * Finds the first header, sets the decoder up from it, then moves a read position through the file
 * by what each decode call consumed.
 */
#include "DecodePath.h"

#include <algorithm>

#include "music/decode/MpegDecodeStage.h"
#include "music/decode/MpegDecoder.h"
#include "music/decode/MpegHeader.h"

namespace musicbench {

uint64_t DecodeEachFrame(const std::vector<uint8_t>& file, const std::function<uint8_t*(uint64_t)>& blockFor) {
    music::MpegDecoder decoder;
    music::MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    const int32_t frameBytes = music::FindMpegHeader(file.data(), file.size(), header, bitRate, skipped);
    if (frameBytes <= 0 || !decoder.Init(header, frameBytes, 0, 0, 0, 24000)) return 0;
    // Samples are 16-bit, so stereo gives 4 and a full block of 4608 bytes counts as 1152 samples
    // per channel.
    const uint32_t bytesPerSample = static_cast<uint32_t>(music::Channels(header)) * 2;
    uint64_t samples = 0;
    size_t at = static_cast<size_t>(skipped);
    // An MPEG frame header takes four bytes, so a shorter tail cannot start a frame.
    while (at + 4 <= file.size()) {
        uint8_t* block = blockFor(samples);
        if (!block) break;
        uint32_t written = 0;
        const size_t left = std::min<size_t>(file.size() - at, music::MpegDecodeStage::kFrameWindow);
        const uint32_t used =
            decoder.Decode(file.data() + at, static_cast<uint32_t>(left), block, kBlockBytes, written);
        // Without this step a refused frame would be retried at the same position forever.
        if (!used) {
            ++at;
            continue;
        }
        samples += written / bytesPerSample;
        at += used;
    }
    return samples;
}

}  // namespace musicbench
