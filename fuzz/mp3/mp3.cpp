// MP3 data is outside input: bytes go through the file input, the header search, the VBR tag
// and the decode stage to the end of the stream or to an error, which must come in bounded time.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "MusicTestSupport.h"
#include "PcmSink.h"
#include "music/decode/MpegHeader.h"

namespace {

constexpr auto kMostTime = std::chrono::seconds(8);

const std::string& InputPath() {
    static const std::string path = musictest::TempPath("fuzz_input_" + std::to_string(getpid()) + ".mp3");
    return path;
}

void ParseDirectly(const uint8_t* data, size_t size) {
    music::MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    music::FindMpegHeader(data, size, header, bitRate, skipped);
    if (std::unique_ptr<music::VbrHeader> vbr = music::ParseVbrHeader(data, size))
        music::VbrSeekPosition(*vbr, vbr->frames / 2, vbr->frames, static_cast<uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParseDirectly(data, size);
    static musictest::TestContext* test = new musictest::TestContext;
    musictest::WriteFile(InputPath(), std::vector<uint8_t>(data, data + size));
    musictest::EventRecorder events;
    test->context.target = &events;
    {
        musictest::PcmSink sink(&test->context);
        if (sink.Start(InputPath())) {
            const auto end = std::chrono::steady_clock::now() + kMostTime;
            while (!sink.ended && events.Count(music::kEvent_ErrorStop) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    fprintf(stderr, "decoding hung\n");
                    abort();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }
    test->context.target = nullptr;
    return 0;
}
