/*
 * Runs a file through the input and decode stages and collects the decoded bytes on a thread of
 * its own. Start links the stages and their buffers, Drain empties the decoder's buffer until the
 * stream ends, fails or is stopped, and Stop joins the thread before the stages go. Tests should
 * read pcm, frameIndices and info once ended is true, since Drain writes them without a lock.
 */
#include "PcmSink.h"

#include <chrono>

namespace musictest {

using namespace music;

// Each Prepare hands out the buffer the next stage reads, so the input must come first. On failure
// no thread exists yet, and Stop copes with that.
bool PcmSink::Start(const std::string& path) {
    input = std::make_unique<LocalFileInput>(context_);
    decode = std::make_unique<MpegDecodeStage>(context_);
    decode->SetInputStage(input.get());
    decode->SetOutputStage(this);
    input->SetTo(path);
    PullBuffer* bytes = nullptr;
    if (input->Prepare(&bytes)) return false;
    EventBuffer* blocks = nullptr;
    if (decode->Prepare(bytes, &blocks)) return false;
    SetInputBuffer(blocks);
    thread_ = std::thread([this] { Drain(); });
    return true;
}

void PcmSink::Drain() {
    auto* blocks = static_cast<EventBuffer*>(input_);
    bool draining = false;
    while (!stopping_) {
        decode->Wake();
        // Without a block size no read can be sized, so until the output info arrives just events
        // are taken, and others before it are dropped.
        if (!info.blockBytes) {
            std::unique_ptr<Event> event = blocks->GetEvent();
            if (event && event->Type() == kEvent_OutputInfo) info = static_cast<OutputInfoEvent&>(*event).info;
            if (!event) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        void* data = nullptr;
        const Error result = blocks->BeginRead(&data, info.blockBytes);
        if (result == kError_Success) {
            const uint8_t* p = static_cast<uint8_t*>(data);
            pcm.insert(pcm.end(), p, p + info.blockBytes);
            blocks->EndRead(info.blockBytes);
        } else if (result == kError_EventPending) {
            // A pending event blocks the audio behind it, so it must be taken out before reading
            // can go on.
            std::unique_ptr<Event> event = blocks->GetEvent();
            if (event && event->Type() == kEvent_FrameIndex)
                frameIndices.push_back(static_cast<ValueEvent&>(*event).value);
            // The end is only noted here; the loop finishes once the buffer has no whole block
            // left.
            if (event && event->Type() == kEvent_EndOfStream) draining = true;
        } else if (result == kError_NoDataAvailable) {
            if (draining) {
                // A song cut to its own samples ends with less than a block.
                const uint32_t rest = blocks->BytesInBuffer();
                if (rest > 0 && blocks->BeginRead(&data, rest) == kError_Success) {
                    const uint8_t* p = static_cast<uint8_t*>(data);
                    pcm.insert(pcm.end(), p, p + rest);
                    blocks->EndRead(rest);
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            break;
        }
    }
    // Set after the last write to pcm, on every way out of the loop, including errors and Stop.
    ended = true;
}

bool PcmSink::WaitForEnd(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ended && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ended;
}

// The thread uses both the decoder and its buffer, so it is joined before they are destroyed. A
// second call, as from the destructor, finds nothing left to do.
void PcmSink::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    decode.reset();
    input.reset();
}

}  // namespace musictest
