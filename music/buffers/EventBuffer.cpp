#include "music/buffers/EventBuffer.h"

#include <mutex>
#include <optional>

namespace music {

EventBuffer::EventBuffer(uint32_t size, uint32_t overflowSize, EngineContext* context)
    : PullBuffer(size, overflowSize, context) {}

EventBuffer::~EventBuffer() = default;

Error EventBuffer::BeginRead(void** out, uint32_t n) {
    std::optional<uint32_t> position;
    {
        std::lock_guard lock(listLock_);
        if (!events_.empty()) position = events_.front().position;
    }
    uint32_t readIndex = 0;
    if (Error result = GetReadIndex(&readIndex)) return result;
    if (position) {
        if (*position == readIndex) return kError_EventPending;
        uint64_t distance = *position > readIndex ? *position - readIndex : *position + Size() - readIndex;
        if (n >= distance) return kError_EventPending;
    }
    return PullBuffer::BeginRead(out, n);
}

Error EventBuffer::AcceptEvent(std::unique_ptr<Event> event) {
    uint32_t position = 0;
    if (Error result = GetWriteIndex(&position)) return result;
    std::lock_guard lock(listLock_);
    events_.push_back({position, std::move(event)});
    return kError_Success;
}

Error EventBuffer::Clear() {
    {
        std::lock_guard lock(listLock_);
        events_.clear();
    }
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

}  // namespace music
