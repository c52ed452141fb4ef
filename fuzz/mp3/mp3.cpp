// MP3 data is outside input. The bytes go, on the fuzzer's own thread, through the steps the
// engine's file input and decode stage take on them: the ID3v2 tag skip and its iTunes gapless
// record (read from the bytes as a file), the head-window search
// for the stream's start (its VBR tag and LAME extension), the sync search between attempts and
// after a frame the decoder refuses, the table-of-contents seek, the decoder frame by frame and
// the cut to the song's own samples. The windows are the stage's; a window that would reach past
// the end ends the stream, as a read past the end of the input does there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "music/decode/MpegDecodeStage.h"
#include "music/decode/MpegDecoder.h"
#include "music/decode/MpegHeader.h"
#include "music/decode/SongTrim.h"
#include "music/input/ITunesGap.h"
#include "music/input/Id3Tag.h"

namespace {

using music::MpegDecodeStage;

// The stage's sync search from `at`; false at the end of the input.
bool SkipToNextSync(const uint8_t* data, size_t size, size_t& at) {
    for (;;) {
        if (size - at < MpegDecodeStage::kFrameWindow) return false;
        uint32_t drop = 0;
        const bool found = music::NextSyncSkip(data + at, MpegDecodeStage::kFrameWindow, drop);
        at += drop;
        if (found) return true;
    }
}

// The stream's start after the tag, as the stage finds it; false when there is none.
bool FindStart(const uint8_t* data, size_t size, size_t& at, music::StreamStart& start) {
    for (int attempt = 0; attempt < MpegDecodeStage::kHeadAttempts && size - at >= 4; ++attempt) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size - at, MpegDecodeStage::kHeadWindow));
        if (music::FindStreamStart(data + at, length, length < MpegDecodeStage::kHeadWindow,
                                   MpegDecodeStage::kFrameWindow, start)) {
            at += start.firstFrame;
            return true;
        }
        if (!SkipToNextSync(data, size, at)) return false;
    }
    return false;
}

void Decode(const uint8_t* data, size_t size, size_t at, const music::StreamStart& start, music::SongTrim& trim) {
    music::MpegDecoder decoder;
    if (!decoder.Init(start.header, start.frameBytes, 0, 0, 0, 24000)) return;
    music::DecoderInfo info;
    decoder.Info(info);
    const uint32_t bytesPerFrame = static_cast<uint32_t>(info.channels) * 2;
    const uint32_t blockBytes = static_cast<uint32_t>(info.outputValues) * bytesPerFrame;
    std::vector<uint8_t> block(blockBytes);
    trim.Start(static_cast<uint32_t>(info.outputValues));
    while (at < size) {
        uint32_t written = 0;
        const uint32_t available = static_cast<uint32_t>(std::min<size_t>(size - at, MpegDecodeStage::kFrameWindow));
        const uint32_t used = decoder.Decode(data + at, available, block.data(), blockBytes, written);
        if (used) {
            if (trim.Keep(block.data(), written, blockBytes, bytesPerFrame) > blockBytes) __builtin_trap();
            at += used;
            continue;
        }
        if (!SkipToNextSync(data, size, at)) return;
        decoder.Init(start.header, start.frameBytes, 0, 0, 0, 24000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t tagBytes = music::Id3v2TagBytes(data, size);
    std::optional<music::ITunesGap> itunes;
    if (tagBytes && size > 0)
        if (FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb")) {
            itunes = music::ReadITunesGap(file, tagBytes);
            fclose(file);
        }
    size_t at = static_cast<size_t>(std::min<uint64_t>(tagBytes, size));
    music::StreamStart start;
    if (!FindStart(data, size, at, start)) return 0;
    if (start.tag && (start.tag->flags & music::VbrHeader::kTocFlag))
        music::VbrSeekPosition(*start.tag, start.tag->frames / 2, start.tag->frames, static_cast<uint32_t>(size));
    music::SongTrim trim;
    trim.TakeTag(start.tag.get(), itunes ? &*itunes : nullptr);
    Decode(data, size, at, start, trim);
    return 0;
}
