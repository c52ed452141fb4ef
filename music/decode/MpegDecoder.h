// The MPEG audio decoder the decode stage asks for: init with a stream's header, its output
// format, and the decoding of one whole frame into one block. libmpg123 does the decoding, fed
// one frame at a time; its gapless trimming stays off, so every frame gives its full samples
// (the decode stage cuts a song to its own samples).
#pragma once

#include <cstddef>
#include <cstdint>

#include "music/decode/MpegHeader.h"

struct mpg123_handle_struct;

namespace music {

struct DecoderInfo {
    int32_t channels = 0;
    int32_t outputValues = 0;  // samples per frame and channel
    int32_t samplesPerSecond = 0;
    int32_t bitsPerSample = 0;
    int32_t frameBytes = 0;
    int32_t type = 0;  // layer number
};

class MpegDecoder {
public:
    MpegDecoder();
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // Starts a new stream of the header's kind: 16-bit interleaved PCM at the stream's rate and
    // channel count. Non-zero on success. Reduction, transform and conversion are kept 0.
    int Init(const MpegHeader& header, int32_t frameBytes, int reduction, int transform, int conversion,
             int frequencyLimit);
    void Info(DecoderInfo& info) const;
    // The 32 band gains of the synthesis (1.0 leaves a band as it is).
    void SetEqualizer(const float* gains);
    // Decodes the frame at input[0] (at most `available` bytes) into output (blockBytes room).
    // Returns the input bytes used, 0 when there is no whole, decodable frame there; sets the
    // PCM bytes written.
    uint32_t Decode(const uint8_t* input, uint32_t available, uint8_t* output, uint32_t blockBytes, uint32_t& written);

private:
    mpg123_handle_struct* handle_ = nullptr;
    MpegHeader header_;
    int32_t frameBytes_ = 0;
};

}  // namespace music
