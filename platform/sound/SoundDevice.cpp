/*
 * Moves PCM bytes from a writer to a device through rings that share the device's one feed lock.
 * The writer fills a span between lock() and unlock(), while the device's thread calls consume(),
 * which copies from the cursor, advances it and may fire the pending notification. Buffers enter
 * the device's list in createBuffer() and leave it in their destructor, so the device must outlive
 * them.
 */
#include "platform/sound/SoundDevice.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
std::atomic<uint64_t> lastBufferId{0};
}  // namespace

SoundBuffer::SoundBuffer(SoundDevice& device, const PcmFormat& format, uint32_t bytes)
    : device_(device), id_(++lastBufferId), format_(format), memory_(bytes) {}

// Waits for the feed lock before the ring is freed, so a buffer must not be destroyed between its
// own lock() and unlock().
SoundBuffer::~SoundBuffer() { device_.detach(this); }

// A successful lock holds the device's feed lock until unlock: the device never reads a ring
// while its writer fills it, even where the two meet (a cursor that overran the queue).
SoundStatus SoundBuffer::lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                              uint32_t* secondBytes) {
    // Rejected before the mutex is taken, so a failed lock() needs no unlock().
    if (!first || !firstBytes || offset >= size() || bytes == 0 || bytes > size()) return SoundStatus::InvalidArgument;
    const uint32_t toEnd = size() - offset;
    // In a ring of 1000 bytes, 300 at offset 900 split into 100 up to the end and 200 from the
    // start.
    const uint32_t firstRun = std::min(bytes, toEnd);
    const uint32_t rest = bytes - firstRun;
    if (rest && (!second || !secondBytes)) return SoundStatus::InvalidArgument;
    device_.feedLock_.lock();
    locked_ = true;
    *first = memory_.data() + offset;
    *firstBytes = firstRun;
    if (second) *second = rest ? memory_.data() : nullptr;
    if (secondBytes) *secondBytes = rest;
    return SoundStatus::Ok;
}

SoundStatus SoundBuffer::unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
    uint8_t* base = memory_.data();
    auto inside = [&](void* p, uint32_t n) {
        return p >= base && static_cast<uint8_t*>(p) + n <= base + memory_.size();
    };
    if (!locked_) return SoundStatus::InvalidArgument;
    locked_ = false;
    device_.feedLock_.unlock();
    // The regions are checked after the release: wrong pointers give InvalidArgument, yet the lock
    // has ended.
    if (!first || !inside(first, firstBytes) || (second && !inside(second, secondBytes)))
        return SoundStatus::InvalidArgument;
    return SoundStatus::Ok;
}

SoundStatus SoundBuffer::play() {
    // The exchange lets only the change from stopped to playing reach the device; playing again
    // changes nothing.
    if (!playing_.exchange(true)) device_.started(*this);
    return SoundStatus::Ok;
}

SoundStatus SoundBuffer::stop() {
    // Waits for a read in progress, so the ring may be rewritten at once afterwards.
    std::lock_guard lock(device_.feedLock_);
    playing_ = false;
    notify_ = nullptr;
    return SoundStatus::Ok;
}

SoundStatus SoundBuffer::setCurrentPosition(uint32_t offset) {
    if (offset >= size()) return SoundStatus::InvalidArgument;
    std::lock_guard lock(device_.feedLock_);
    cursor_ = offset;
    notify_ = nullptr;
    return SoundStatus::Ok;
}

SoundStatus SoundBuffer::notifyWhenPassed(uint32_t offset, std::function<void()> notify) {
    if (offset >= size() || !notify) return SoundStatus::InvalidArgument;
    std::lock_guard lock(device_.feedLock_);
    notifyOffset_ = offset;
    notify_ = std::move(notify);
    return SoundStatus::Ok;
}

void SoundBuffer::notifyIfPassed(uint32_t from, uint32_t moved) {
    if (!notify_) return;
    // Distance round the ring: with size 1000, from 900 and offset 100 it is 200, so a move of 200
    // fires and 199 does not. Zero means the cursor began on the offset, which then waits for a
    // full round.
    const uint32_t ahead = (notifyOffset_ + size() - from) % size();
    if (moved < size() && (ahead == 0 || ahead > moved)) return;
    std::function<void()> notify = std::move(notify_);
    notify_ = nullptr;
    // The feed lock is still held and is not recursive, so the callback must not call lock(),
    // stop() or notifyWhenPassed() on this device.
    notify();
}

void SoundBuffer::consume(uint8_t* out, uint32_t bytes) {
    if (!playing_) {
        memset(out, 0, bytes);
        return;
    }
    const uint32_t from = cursor_;
    const uint32_t moved = bytes;
    uint32_t cursor = from;
    // A request longer than the ring goes round it repeatedly.
    while (bytes > 0) {
        const uint32_t run = std::min(bytes, size() - cursor);
        memcpy(out, memory_.data() + cursor, run);
        out += run;
        bytes -= run;
        cursor = (cursor + run) % size();
    }
    cursor_ = cursor;
    notifyIfPassed(from, moved);
}

std::unique_ptr<SoundBuffer> SoundDevice::createBuffer(const PcmFormat& format, uint32_t bytes) {
    // Whole frames only, so the ring's end never splits a frame.
    if (format.channels == 0 || format.samplesPerSecond == 0 || format.bitsPerSample != 16 || bytes == 0 ||
        bytes % format.bytesPerFrame() != 0)
        return nullptr;
    std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, format, bytes));
    attach(buffer.get());
    return buffer;
}

void SoundDevice::attach(SoundBuffer* buffer) {
    std::lock_guard lock(feedLock_);
    buffers_.push_back(buffer);
}

void SoundDevice::detach(SoundBuffer* buffer) {
    std::lock_guard lock(feedLock_);
    buffers_.remove(buffer);
}

void SoundDevice::setGain(uint32_t left, uint32_t right) {
    gainLeft_ = std::min<uint32_t>(left, 65535);
    gainRight_ = std::min<uint32_t>(right, 65535);
    // The louder channel sets the single factor: 65535 and 0 still give 1.0.
    gainFactor_ = static_cast<float>(std::max(gainLeft_.load(), gainRight_.load())) / 65535.0f;
}

void SoundDevice::gain(uint32_t& left, uint32_t& right) const {
    left = gainLeft_;
    right = gainRight_;
}

}  // namespace platform
