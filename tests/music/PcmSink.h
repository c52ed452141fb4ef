// A stand-in for the output stage when a test runs only the input and decode stages: it drains
// the decode stage's EventBuffer as the output thread would (events first, then whole blocks),
// waking the decoder after every step, and keeps what it took.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "music/buffers/EventBuffer.h"
#include "music/core/MediaStage.h"
#include "music/decode/MpegDecodeStage.h"
#include "music/input/LocalFileInput.h"

namespace musictest {

class PcmSink : public music::MediaStage {
public:
    explicit PcmSink(music::EngineContext* context) : MediaStage(context) {}
    ~PcmSink() override { Stop(); }

    // Builds input and decode stages on the file and starts decoding; false when the input failed.
    bool Start(const std::string& path);
    // Runs until the end-of-stream event, an error the recorder saw, or the time-out.
    bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    void Stop();

    std::vector<uint8_t> pcm;
    std::vector<int32_t> frameIndices;
    music::OutputInfo info;
    std::atomic<bool> ended{false};
    std::unique_ptr<music::LocalFileInput> input;
    std::unique_ptr<music::MpegDecodeStage> decode;

private:
    void Drain();
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace musictest
