// A PullBuffer of PCM blocks that also carries events at exact byte positions: an event added
// by the writer sits at the write index of that moment, and a read never reaches an event's
// position, so the reader takes the event (GetEvent) before it reads on. The writer adds events
// only while it holds no reservation.
//
// Threads: the writer adds events, the reader takes them; listLock_ guards the event list and is
// held across a read's look at the head event and its reservation, and across a Clear. It is
// always taken before the buffer's own lock.
#pragma once

#include <deque>
#include <memory>

#include "music/buffers/PullBuffer.h"
#include "music/core/Event.h"

namespace music {

// Its methods stay virtual in the slot order the engine's classes share; nothing derives from it.
class EventBuffer final : public PullBuffer {
public:
    EventBuffer(uint32_t size, uint32_t overflowSize, EngineContext* context);
    ~EventBuffer() override;

    // 29 when an event lies at the read index or within the n bytes requested.
    Error BeginRead(void** out, uint32_t n) override;
    virtual Error AcceptEvent(std::unique_ptr<Event> event);
    // Empties the event list too.
    Error Clear() override;
    virtual std::unique_ptr<Event> GetEvent();
    virtual const Event* PeekEvent();
    // The bytes ahead of the head event (all the bytes when there is none): a reader that takes
    // the event reads these first when they are in another format.
    uint32_t BytesBeforeEvent();

private:
    struct Entry {
        uint32_t position;
        std::unique_ptr<Event> event;
    };
    std::deque<Entry> events_;
    Mutex listLock_;
};

}  // namespace music
