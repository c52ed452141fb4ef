#include "music/decode/MpegDecoder.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace music {

namespace {
// The library's setup runs once per process, however many decoders are built and on whichever
// threads.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}
}  // namespace

MpegDecoder::MpegDecoder() {
    InitLibrary();
    handle_ = mpg123_new(nullptr, nullptr);
}

MpegDecoder::~MpegDecoder() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
}

int MpegDecoder::Init(const MpegHeader& header, int32_t frameBytes, int, int, int, int) {
    if (!handle_) return 0;
    mpg123_close(handle_);
    header_ = header;
    frameBytes_ = frameBytes;
    const long rate = SamplesPerSecond(header);
    if (mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
        // Whole frames are fed one at a time: each gives its PCM at once, none waits for the next.
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0) != MPG123_OK ||
        // Fed one frame at a time, the library cannot look ahead to measure a free-format frame;
        // it takes the measured length, which it counts without the header.
        mpg123_param(handle_, MPG123_FREEFORMAT_SIZE, header.bitRateIndex == 0 ? header.freeBytes - 4 : -1, 0) !=
            MPG123_OK ||
        mpg123_format_none(handle_) != MPG123_OK ||
        mpg123_format(handle_, rate, Channels(header) == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK ||
        mpg123_open_feed(handle_) != MPG123_OK)
        return 0;
    return 1;
}

void MpegDecoder::Info(DecoderInfo& info) const {
    info.channels = Channels(header_);
    info.outputValues = SamplesPerFrame(header_);
    info.samplesPerSecond = SamplesPerSecond(header_);
    info.bitsPerSample = 16;
    info.frameBytes = frameBytes_;
    info.type = LayerNumber(header_);
}

void MpegDecoder::SetEqualizer(const float* gains) {
    if (!handle_) return;
    // Any band set turns the library's equalizer pass on for every frame; flat gains turn it off.
    if (std::all_of(gains, gains + 32, [](float gain) { return gain == 1.0f; })) {
        mpg123_reset_eq(handle_);
        return;
    }
    for (int band = 0; band < 32; ++band) mpg123_eq(handle_, MPG123_LR, band, gains[band]);
}

uint32_t MpegDecoder::Decode(const uint8_t* input, uint32_t available, uint8_t* output, uint32_t blockBytes,
                             uint32_t& written) {
    written = 0;
    MpegHeader header;
    if (!handle_ || available < 4 || !ParseMpegHeader(input, header)) return 0;
    // The stream's format is fixed at init: a frame of another kind is damage.
    if (header.id != header_.id || header.layerCode != header_.layerCode ||
        header.samplingRateIndex != header_.samplingRateIndex || header.syncKind != header_.syncKind ||
        Channels(header) != Channels(header_))
        return 0;
    // A free-format stream keeps the length measured at its start.
    if (header.bitRateIndex == 0) header.freeBytes = header_.freeBytes;
    if (FrameBytes(header) <= 0) return 0;
    const uint32_t frame = static_cast<uint32_t>(FrameBytes(header) + header.padding);
    if (frame > available) return 0;
    size_t done = 0;
    int result = mpg123_decode(handle_, input, frame, output, blockBytes, &done);
    for (int turn = 0; turn < 4 && result == MPG123_NEW_FORMAT; ++turn) {
        size_t more = 0;
        result = mpg123_decode(handle_, nullptr, 0, output + done, blockBytes - done, &more);
        done += more;
    }
    if (result == MPG123_ERR) return 0;
    written = static_cast<uint32_t>(done);
    return frame;
}

}  // namespace music
