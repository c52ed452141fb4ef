#include "music/decode/MpegHeader.h"

#include <cstring>

namespace music {

namespace {

// kbit/s by [MPEG-1?][layer code 1..3][index]; index 0 is free format, 15 is not accepted.
constexpr int16_t kBitRates[2][4][16] = {
    {
        // MPEG-2 and 2.5
        {},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // Layer III
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // Layer II
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // Layer I
    },
    {
        // MPEG-1
        {},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    },
};

// Samples per second by id * 4 + sampling-rate index (0 marks the reserved index).
constexpr int32_t kSampleRates[8] = {22050, 24000, 16000, 0, 44100, 48000, 32000, 0};

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The LAME extension sits 120 bytes after the tag's start (the tag with all four fields); its
// 12-bit delay and padding 21 bytes into it.
constexpr size_t kLameOffset = 120, kLameDelayOffset = 21;
constexpr const char* kLameEncoders[] = {"LAME", "Lavc", "Lavf"};

// Leaves delay and padding at -1 unless the extension fits and names a known encoder. Two 12-bit
// values share three bytes: 0x24 0x04 0x50 gives a delay of 0x240 = 576 and a padding of 0x450 =
// 1104.
void ParseLameExtension(const uint8_t* window, size_t length, size_t tag, VbrHeader& vbr) {
    const size_t at = tag + kLameOffset;
    // Covers the encoder name as well as the three bytes read last, so both reads below stay in
    // the window.
    if (at + kLameDelayOffset + 3 > length) return;
    bool known = false;
    for (const char* name : kLameEncoders) known |= memcmp(window + at, name, 4) == 0;
    if (!known) return;
    const uint8_t* p = window + at + kLameDelayOffset;
    vbr.encoderDelay = (p[0] << 4) | (p[1] >> 4);
    vbr.encoderPadding = ((p[1] & 0x0F) << 8) | p[2];
}

}  // namespace

// The channel mode may change from frame to frame (an encoder's tag frame is often plain stereo
// before joint-stereo audio), so it is no part of a stream's identity.
bool SameStream(const MpegHeader& a, const MpegHeader& b) {
    return a.syncKind == b.syncKind && a.id == b.id && a.layerCode == b.layerCode &&
           a.samplingRateIndex == b.samplingRateIndex;
}

bool ParseMpegHeader(const uint8_t* p, MpegHeader& header) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    MpegHeader h;
    if (p[1] & 0x10) {
        h.syncKind = 1;
        h.id = (p[1] >> 3) & 1;
    } else {
        if (p[1] & 0x08) return false;  // reserved version
        h.syncKind = 2;
        h.id = 0;
    }
    h.layerCode = (p[1] >> 1) & 3;
    h.protection = p[1] & 1;
    h.bitRateIndex = p[2] >> 4;
    h.samplingRateIndex = (p[2] >> 2) & 3;
    h.padding = (p[2] >> 1) & 1;
    h.privateBit = p[2] & 1;
    h.mode = p[3] >> 6;
    h.modeExtension = (p[3] >> 4) & 3;
    h.copyright = (p[3] >> 3) & 1;
    h.original = (p[3] >> 2) & 1;
    h.emphasis = p[3] & 3;
    if (h.layerCode == 0 || h.bitRateIndex == 15 || h.samplingRateIndex == 3) return false;
    header = h;
    return true;
}

int32_t BitRate(const MpegHeader& h) {
    if (h.bitRateIndex == 0)
        return static_cast<int32_t>(int64_t{h.freeBytes} * 8 * SamplesPerSecond(h) / SamplesPerFrame(h));
    return kBitRates[h.id][h.layerCode][h.bitRateIndex] * 1000;
}

// MPEG 2.5 shares id 0 with MPEG-2 and runs at half its rates: index 0 gives 22050 / 2 = 11025.
int32_t SamplesPerSecond(const MpegHeader& h) {
    const int32_t rate = kSampleRates[h.id * 4 + h.samplingRateIndex];
    return h.syncKind == 2 ? rate / 2 : rate;
}

int32_t LayerNumber(const MpegHeader& h) { return 4 - h.layerCode; }

int32_t MpegVersion(const MpegHeader& h) { return h.syncKind == 2 ? 3 : (h.id ? 1 : 2); }

int32_t Channels(const MpegHeader& h) { return h.mode == 3 ? 1 : 2; }

int32_t SamplesPerFrame(const MpegHeader& h) {
    switch (LayerNumber(h)) {
    case 1: return 384;
    case 2: return 1152;
    default: return h.id ? 1152 : 576;
    }
}

int32_t FrameBytes(const MpegHeader& h) {
    if (h.bitRateIndex == 0) return h.freeBytes;
    const int32_t rate = SamplesPerSecond(h);
    if (rate <= 0) return 0;
    if (LayerNumber(h) == 1) return 12 * BitRate(h) / rate * 4;
    return SamplesPerFrame(h) / 8 * BitRate(h) / rate;
}

namespace {

bool NextFreeFrame(const uint8_t* p, const MpegHeader& first) {
    MpegHeader next;
    return ParseMpegHeader(p, next) && next.bitRateIndex == 0 && SameStream(next, first) &&
           next.protection == first.protection;
}

// The free-format frame at window[at]: its length without padding, from the next header of its
// stream; a candidate counts when the frame after it sits where that length says, or beyond the
// window. 0 when the window shows none.
int32_t MeasureFreeFrame(const uint8_t* window, size_t length, size_t at, const MpegHeader& first) {
    constexpr size_t kShortestFrame = 16;
    for (size_t next = at + kShortestFrame; next + 4 <= length; ++next) {
        if (!NextFreeFrame(window + next, first)) continue;
        const size_t bytes = next - at - static_cast<size_t>(first.padding);
        const size_t after = next + bytes + ((window[next + 2] >> 1) & 1);
        if (after + 4 > length || NextFreeFrame(window + after, first)) return static_cast<int32_t>(bytes);
    }
    return 0;
}

}  // namespace

int32_t FindMpegHeader(const uint8_t* window, size_t length, MpegHeader& header, int32_t& bitRate, int32_t& skipped) {
    for (size_t i = 0; i + 4 <= length; ++i) {
        MpegHeader found;
        if (!ParseMpegHeader(window + i, found)) continue;
        if (found.bitRateIndex == 0) found.freeBytes = MeasureFreeFrame(window, length, i, found);
        const int32_t bytes = FrameBytes(found);
        if (bytes <= 0) continue;
        header = found;
        bitRate = BitRate(found);
        skipped = static_cast<int32_t>(i);
        return bytes;
    }
    skipped = 0;
    return 0;
}

// The window has to begin at a frame header, since version and channel mode are read from its
// bytes without a check.
std::unique_ptr<VbrHeader> ParseVbrHeader(const uint8_t* window, size_t length) {
    if (length < 4) return nullptr;
    const bool mpeg1 = (window[1] >> 3) & 1;
    const bool mono = window[3] >= 0xC0;
    // The tag follows the header and the Layer III side information, whose size depends on version
    // and channels: 4 + 32 = 36 for MPEG-1 stereo, 4 + 9 = 13 for MPEG-2 mono.
    const size_t tag = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    size_t at = tag;
    if (at + 8 > length || (memcmp(window + at, "Xing", 4) != 0 && memcmp(window + at, "Info", 4) != 0)) return nullptr;
    auto vbr = std::make_unique<VbrHeader>();
    vbr->constantBitRate = memcmp(window + at, "Info", 4) == 0;
    vbr->id = mpeg1;
    vbr->samplingRate = kSampleRates[4 + ((window[2] >> 2) & 3)];
    if (!mpeg1) vbr->samplingRate /= 2;
    at += 4;
    vbr->flags = BigEndian32(window + at);
    at += 4;
    // The optional fields are packed without gaps, so at moves on only past those whose flag is
    // set. A field that would cross the window's end discards the whole tag.
    auto need = [&](size_t bytes) { return at + bytes <= length; };
    if (vbr->flags & VbrHeader::kFramesFlag) {
        if (!need(4)) return nullptr;
        vbr->frames = BigEndian32(window + at);
        at += 4;
    }
    if (vbr->flags & VbrHeader::kBytesFlag) {
        if (!need(4)) return nullptr;
        vbr->bytes = BigEndian32(window + at);
        at += 4;
    }
    if (vbr->flags & VbrHeader::kTocFlag) {
        if (!need(100)) return nullptr;
        for (int i = 0; i < 100; ++i) vbr->toc[i] = window[at + i];
        at += 100;
    }
    if (vbr->flags & VbrHeader::kScaleFlag) {
        if (!need(4)) return nullptr;
        vbr->vbrScale = static_cast<int32_t>(BigEndian32(window + at));
    }
    // Takes the tag's start, not at, because the extension is looked for at a fixed distance from
    // there.
    ParseLameExtension(window, length, tag, *vbr);
    return vbr;
}

bool FindStreamStart(const uint8_t* window, uint32_t length, bool wholeFile, int32_t maxFrameBytes,
                     StreamStart& start) {
    uint32_t position = 0;
    MpegHeader previous;
    int frames = 0;
    while (frames < 3) {
        MpegHeader header;
        int32_t bitRate = 0, skipped = 0;
        const int32_t bytes =
            position + 4 <= length ? FindMpegHeader(window + position, length - position, header, bitRate, skipped) : 0;
        if (bytes <= 0) break;
        if (frames > 0 && (bytes >= maxFrameBytes || (header.layerCode != 1 && header.layerCode != 2) ||
                           !SameStream(header, previous)))
            break;
        const uint32_t first = position + static_cast<uint32_t>(skipped);
        const uint32_t end = first + static_cast<uint32_t>(bytes + header.padding);
        if (wholeFile && end > length) break;
        if (frames == 0) {
            start.firstFrame = first;
            // The tag sits in the stream's first frame, wherever the frame starts.
            start.tag = ParseVbrHeader(window + first, length - first);
        }
        position = end;
        previous = header;
        start.header = header;
        start.frameBytes = bytes;
        start.bitRate = bitRate;
        ++frames;
    }
    if (frames == 3 || (wholeFile && frames > 0)) return true;
    start = StreamStart();
    return false;
}

// Interpolates between two table entries, which are in 256ths of the file. Frame 505 of 1000 is
// 50.5 percent; with toc[50] = 120 and toc[51] = 124 that is 122 / 256, so byte 122000 of 256000.
uint32_t VbrSeekPosition(const VbrHeader& vbr, uint32_t frame, uint32_t totalFrames, uint32_t totalBytes) {
    double percent = totalFrames ? frame * 100.0 / totalFrames : 0.0;
    if (!(percent >= 0)) percent = 0;
    if (percent > 100) percent = 100;
    int i = static_cast<int>(percent);
    // At 100 percent the last entry is used with a fraction of 1 and 256 as its upper end, which
    // gives totalBytes.
    if (i > 99) i = 99;
    const double a = vbr.toc[i];
    const double b = i > 98 ? 256.0 : vbr.toc[i + 1];
    const double position = (a + (percent - i) * (b - a)) * totalBytes / 256.0;
    // A wild table can point past the end; the position stays inside the file.
    if (position <= 0) return 0;
    return position >= totalBytes ? totalBytes : static_cast<uint32_t>(position);
}

}  // namespace music
