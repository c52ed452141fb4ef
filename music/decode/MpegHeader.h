// MPEG audio frame headers: our own header search, the stream tables and the VBR ("Xing") tag
// of the first frame. All functions take a window and its length and read nothing beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace music {

struct MpegHeader {
    int32_t syncKind = 0;   // 0 none, 1 the 12-bit sync, 2 the 11-bit sync of MPEG 2.5
    int32_t id = 0;         // 1 MPEG-1, 0 MPEG-2 and 2.5
    int32_t layerCode = 0;  // 3 Layer I, 2 Layer II, 1 Layer III
    int32_t protection = 0;
    int32_t bitRateIndex = 0;
    int32_t samplingRateIndex = 0;
    int32_t padding = 0;
    int32_t privateBit = 0;
    int32_t mode = 0;  // 3 is single channel
    int32_t modeExtension = 0;
    int32_t copyright = 0;
    int32_t original = 0;
    int32_t emphasis = 0;
    // A free-format frame (bit-rate index 0) states no length: the stream's frame length
    // without padding, measured to the next frame's header; 0 until measured.
    int32_t freeBytes = 0;
};

struct VbrHeader {
    int32_t id = 0;
    int32_t samplingRate = 0;
    uint32_t flags = 0;
    uint32_t frames = 0;
    uint32_t bytes = 0;
    uint8_t toc[100] = {};
    int32_t vbrScale = -1;
    // The encoder's delay and padding in samples, from the LAME extension that follows the tag
    // (also written by encoders built on libavcodec); -1 without one.
    int32_t encoderDelay = -1;
    int32_t encoderPadding = -1;
    // An "Info" tag: a constant bit rate stream, whose figures come from its frame headers.
    bool constantBitRate = false;

    static constexpr uint32_t kFramesFlag = 1, kBytesFlag = 2, kTocFlag = 4, kScaleFlag = 8;
};

// Parses the four bytes at p as a frame header; false when they are none (bad sync, reserved
// layer, bad bit rate, reserved sampling rate). A free-format header parses with freeBytes 0.
bool ParseMpegHeader(const uint8_t* p, MpegHeader& header);

// Header search: finds the first valid header in the window. Returns the frame length in bytes
// without the padding byte, 0 when there is none; sets the skipped bytes before the sync and
// the bit rate in bits per second. A free-format frame counts only where the window shows the
// next frame of its stream, which measures it.
int32_t FindMpegHeader(const uint8_t* window, size_t length, MpegHeader& header, int32_t& bitRate, int32_t& skipped);

int32_t BitRate(const MpegHeader& header);  // bits per second; of a free-format frame, as measured
int32_t SamplesPerSecond(const MpegHeader& header);
int32_t LayerNumber(const MpegHeader& header);  // 1, 2 or 3
int32_t MpegVersion(const MpegHeader& header);  // 1, 2, or 3 for MPEG 2.5
int32_t Channels(const MpegHeader& header);
// PCM samples one frame decodes to: 384 for Layer I, 1152 for Layer II and for MPEG-1
// Layer III, 576 for MPEG-2 and 2.5 Layer III.
int32_t SamplesPerFrame(const MpegHeader& header);
int32_t FrameBytes(const MpegHeader& header);  // without the padding byte; 0 when unknown

// The VBR tag ("Xing", or "Info" for a constant bit rate) of the frame at the window's start,
// null when there is none or it does not fit.
std::unique_ptr<VbrHeader> ParseVbrHeader(const uint8_t* window, size_t length);

// Frames of one stream: one version, layer and sampling rate.
bool SameStream(const MpegHeader& a, const MpegHeader& b);

// Where a stream starts in a window: three consistent frames (Layer II or III, of one stream,
// each shorter than maxFrameBytes), or, when the window is the whole rest of the
// file, as many whole frames as it holds. The tag is the first frame's VBR tag, if any.
struct StreamStart {
    MpegHeader header;  // of the last frame looked at
    int32_t frameBytes = 0;
    int32_t bitRate = 0;
    uint32_t firstFrame = 0;  // bytes before the first frame
    std::unique_ptr<VbrHeader> tag;
};
bool FindStreamStart(const uint8_t* window, uint32_t length, bool wholeFile, int32_t maxFrameBytes, StreamStart& start);

// Byte position of a frame through the VBR table of contents.
uint32_t VbrSeekPosition(const VbrHeader& vbr, uint32_t frame, uint32_t totalFrames, uint32_t totalBytes);

}  // namespace music
