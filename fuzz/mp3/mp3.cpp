// MP3 data is outside input. The bytes go, on the fuzzer's own thread, through what the engine's
// file input and decode stage run on them: the ID3v2 tag skip, the head-window search for the
// stream's start (with its VBR tag and LAME extension), the table-of-contents seek and the
// decoder, frame by frame, with a new sync search after every frame it refuses.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "music/decode/MpegDecodeStage.h"
#include "music/decode/MpegDecoder.h"
#include "music/decode/MpegHeader.h"
#include "music/input/Id3Tag.h"

namespace {

using music::MpegDecodeStage;

// The stream's start after the tag, as the decode stage finds it; false when there is none.
bool FindStart(const uint8_t* data, size_t size, size_t& at, music::StreamStart& start) {
    for (int attempt = 0; attempt < MpegDecodeStage::kHeadAttempts && at + 4 <= size; ++attempt) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size - at, MpegDecodeStage::kHeadWindow));
        if (music::FindStreamStart(data + at, length, length < MpegDecodeStage::kHeadWindow,
                                   MpegDecodeStage::kFrameWindow, start)) {
            at += start.firstFrame;
            return true;
        }
        ++at;
        while (at + 1 < size && !(data[at] == 0xFF && (data[at + 1] >> 4) >= 0xE)) ++at;
    }
    return false;
}

void Decode(const uint8_t* data, size_t size, size_t at, const music::StreamStart& start) {
    music::MpegDecoder decoder;
    if (!decoder.Init(start.header, start.frameBytes, 0, 0, 0, 24000)) return;
    music::DecoderInfo info;
    decoder.Info(info);
    std::vector<uint8_t> block(static_cast<size_t>(info.outputValues) * info.channels * 2);
    while (at + 4 <= size) {
        uint32_t written = 0;
        const uint32_t available = static_cast<uint32_t>(std::min<size_t>(size - at, MpegDecodeStage::kFrameWindow));
        const uint32_t used = decoder.Decode(data + at, available, block.data(), static_cast<uint32_t>(block.size()), written);
        if (used) {
            at += used;
            continue;
        }
        music::MpegHeader header;
        int32_t bitRate = 0, skipped = 0;
        if (music::FindMpegHeader(data + at + 1, size - at - 1, header, bitRate, skipped) <= 0) return;
        at += 1 + static_cast<size_t>(skipped);
        decoder.Init(start.header, start.frameBytes, 0, 0, 0, 24000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = static_cast<size_t>(std::min<uint64_t>(music::Id3v2TagBytes(data, size), size));
    music::StreamStart start;
    if (!FindStart(data, size, at, start)) return 0;
    if (start.tag && (start.tag->flags & music::VbrHeader::kTocFlag))
        music::VbrSeekPosition(*start.tag, start.tag->frames / 2, start.tag->frames, static_cast<uint32_t>(size));
    Decode(data, size, at, start);
    return 0;
}
