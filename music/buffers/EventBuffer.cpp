#include "music/buffers/EventBuffer.h"

#include <mutex>

namespace music {

EventBuffer::EventBuffer(uint32_t size, uint32_t overflowSize, EngineContext* context)
    : PullBuffer(size, overflowSize, context) {}

EventBuffer::~EventBuffer() = default;

// The head event and the data are looked at under the list lock in one step: an event added
// between the two could otherwise be passed over by the reservation and stay at the head for ever.
Error EventBuffer::BeginRead(void** out, uint32_t n) {
    std::lock_guard lock(listLock_);
    uint32_t readIndex = 0;
    if (Error result = GetReadIndex(&readIndex)) return result;
    if (!events_.empty()) {
        const uint32_t position = events_.front().position;
        if (position == readIndex) return kError_EventPending;
        const uint64_t distance = position > readIndex ? position - readIndex : position + Size() - readIndex;
        if (n >= distance) return kError_EventPending;
    }
    return PullBuffer::BeginRead(out, n);
}

// The list lock is held while the position is taken and while a Clear empties both the list
// and the ring, so an event is never placed by a write index from before a Clear. The buffer
// lock is taken under the list lock, never the other way round.
Error EventBuffer::AcceptEvent(std::unique_ptr<Event> event) {
    std::lock_guard lock(listLock_);
    uint32_t position = 0;
    if (Error result = GetWriteIndex(&position)) return result;
    events_.push_back({position, std::move(event)});
    return kError_Success;
}

Error EventBuffer::Clear() {
    std::lock_guard lock(listLock_);
    events_.clear();
    return PullBuffer::Clear();
}

std::unique_ptr<Event> EventBuffer::GetEvent() {
    std::lock_guard lock(listLock_);
    if (events_.empty()) return nullptr;
    std::unique_ptr<Event> event = std::move(events_.front().event);
    events_.pop_front();
    return event;
}

const Event* EventBuffer::PeekEvent() {
    std::lock_guard lock(listLock_);
    return events_.empty() ? nullptr : events_.front().event.get();
}

uint32_t EventBuffer::BytesBeforeEvent() {
    std::lock_guard lock(listLock_);
    uint32_t readIndex = 0;
    if (events_.empty() || GetReadIndex(&readIndex)) return BytesInBuffer();
    const uint32_t position = events_.front().position;
    return position >= readIndex ? position - readIndex : position + Size() - readIndex;
}

}  // namespace music
