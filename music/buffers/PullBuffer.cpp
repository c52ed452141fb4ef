/*
 * Moves bytes through a ring whose indices wrap at size_, while bytes_ tells a full ring from an
 * empty one when both indices are equal. A Begin call checks for room or data and hands out a
 * pointer, and the matching End call moves the index. The overflow area serves both sides:
 * EndWrite copies what ran past the end back to the start, and BeginRead copies the start behind
 * the end. Operations that reset or report indices first wait for the reservations concerned.
 */
#include "music/buffers/PullBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace music {

namespace {
constexpr auto kRetryDelay = std::chrono::milliseconds(10);
}

// The size is raised to at least 1 because indices are taken modulo size_ and the percentage
// divides by it. memory_ is declared after size_, so its length can be built from the adjusted
// value.
PullBuffer::PullBuffer(uint32_t size, uint32_t overflowSize, EngineContext* context)
    : context_(context),
      overflowSize_(overflowSize),
      size_(std::max<uint32_t>(size, 1)),
      memory_(size_ + static_cast<size_t>(overflowSize)) {}

PullBuffer::~PullBuffer() { Interrupt(); }

Error PullBuffer::BeginWrite(void** out, uint32_t n) {
    std::lock_guard lock(lock_);
    if (exit_) return kError_Interrupt;
    *out = memory_.data() + writeIndex_;
    uint32_t room;
    // With the writer ahead, the overflow share stops at readIndex_, because EndWrite will copy it
    // over the ring's start. Size 100, overflow 20, write index 90 and read index 5 give 10 + 5 =
    // 15.
    if (writeIndex_ > readIndex_)
        room = size_ - writeIndex_ + std::min(readIndex_, overflowSize_);
    else if (writeIndex_ < readIndex_)
        room = readIndex_ - writeIndex_;
    else if (bytes_ > 0)
        room = 0;
    else
        // An empty ring grants what its memory holds from the write index on, and never more
        // than the ring itself.
        room = std::min(size_, size_ - writeIndex_ + overflowSize_);
    if (n > room) return kError_BufferTooSmall;
    writeReservation_ = n;
    return kError_Success;
}

Error PullBuffer::EndWrite(uint32_t n) { return EndWrite(n, false); }

Error PullBuffer::EndWrite(uint32_t n, bool endOfStream) {
    std::lock_guard lock(lock_);
    if (endOfStream) endOfStream_ = true;
    n = std::min(n, writeReservation_);
    writeIndex_ += n;
    // Must run before the index is reduced: with size 100, a write of 25 at 90 ends at 115, so 15
    // bytes go to the start and the index becomes 15.
    if (writeIndex_ > size_) memcpy(memory_.data(), memory_.data() + size_, writeIndex_ - size_);
    writeReservation_ = 0;
    bytes_ += n;
    writeIndex_ %= size_;
    return kError_Success;
}

Error PullBuffer::BeginRead(void** out, uint32_t n) {
    std::lock_guard lock(lock_);
    if (exit_) return kError_Interrupt;
    if (endOfStream_ && bytes_ < n) return kError_EndOfStream;
    if (bytes_ < n) return kError_NoDataAvailable;
    uint64_t readable;
    if (writeIndex_ > readIndex_)
        readable = writeIndex_ - readIndex_;
    else if (overflowSize_ == 0)
        // Without an overflow area only the part up to the ring's end is contiguous.
        readable = size_ - readIndex_;
    else if (writeIndex_ < readIndex_)
        readable = size_ - readIndex_ + std::min(writeIndex_, overflowSize_);
    else
        readable = UINT64_MAX;
    if (readable < n) return kError_NoDataAvailable;
    if (overflowSize_ != 0) {
        const int64_t wrapped = static_cast<int64_t>(readIndex_) + n - size_;
        // True only for a full ring, since the other cases already limited n: with size 100,
        // overflow 20, both indices at 90 and n = 35, 25 bytes would be needed behind the end.
        if (wrapped > overflowSize_) {
            context_->log->LogError("Overflow buffer is too small!! \nNeeded %d but had only %d for overflow.\n",
                                    static_cast<int>(wrapped), static_cast<int>(overflowSize_));
            return kError_InvalidParameter;
        }
        if (wrapped > 0) memcpy(memory_.data() + size_, memory_.data(), static_cast<size_t>(wrapped));
    }
    readReservation_ = n;
    *out = memory_.data() + readIndex_;
    return kError_Success;
}

Error PullBuffer::EndRead(uint32_t n) {
    std::lock_guard lock(lock_);
    n = std::min(n, readReservation_);
    readReservation_ = 0;
    bytes_ -= n;
    readIndex_ = (readIndex_ + n) % size_;
    return kError_Success;
}

// The lock is dropped between polls so that the side waited for can commit. exit_ is tested again
// under the lock because it may be set during the wait. After true the caller must release lock_.
bool PullBuffer::LockWhenIdle(bool readSide, bool writeSide) {
    for (;;) {
        if (exit_) return false;
        lock_.Acquire();
        if (exit_) {
            lock_.Release();
            return false;
        }
        if (!(readSide && readReservation_) && !(writeSide && writeReservation_)) return true;
        lock_.Release();
        std::this_thread::sleep_for(kRetryDelay);
    }
}

Error PullBuffer::Clear() {
    if (!LockWhenIdle(true, true)) return kError_Interrupt;
    endOfStream_ = false;
    writeIndex_ = readIndex_ = bytes_ = 0;
    lock_.Release();
    return kError_Success;
}

Error PullBuffer::GetReadIndex(uint32_t* index) {
    if (!LockWhenIdle(true, false)) return kError_Interrupt;
    *index = readIndex_;
    lock_.Release();
    return kError_Success;
}

Error PullBuffer::GetWriteIndex(uint32_t* index) {
    if (!LockWhenIdle(false, true)) return kError_Interrupt;
    *index = writeIndex_;
    lock_.Release();
    return kError_Success;
}

Error PullBuffer::Resize(uint32_t newSize, uint32_t newOverflow) {
    {
        std::lock_guard lock(lock_);
        if (newSize < bytes_ || newSize == 0) {
            context_->log->LogError("Pullbuffer: Not resized. Too many bytes in buffer.\n");
            return kError_BufferTooSmall;
        }
        // The copy below takes bytes_ bytes from offset 0, which is right only while the data
        // starts there.
        if (readIndex_ != 0) {
            context_->log->LogError("Pullbuffer: Not resized. The buffer has been read.\n");
            return kError_InvalidError;
        }
    }
    if (!LockWhenIdle(true, true)) return kError_Interrupt;
    std::vector<uint8_t> memory(newSize + static_cast<size_t>(newOverflow));
    memcpy(memory.data(), memory_.data(), bytes_);
    memory_.swap(memory);
    size_ = newSize;
    overflowSize_ = newOverflow;
    writeIndex_ = bytes_ % size_;
    lock_.Release();
    return kError_Success;
}

Error PullBuffer::DiscardBytes() {
    for (;;) {
        if (exit_) return kError_Interrupt;
        std::lock_guard lock(lock_);
        if (readReservation_ || writeReservation_) continue;
        if (bytes_ > size_ / 2) {
            // The oldest bytes go: size 100 with 80 stored from read index 70 drops 30, leaving
            // read index 0 and 50 bytes, while the write index stays at 50.
            const uint32_t dropped = bytes_ - size_ / 2;
            readIndex_ = (readIndex_ + dropped) % size_;
            bytes_ = size_ / 2;
            context_->log->LogCategory(LogInput, "Discarding %d bytes.\n", static_cast<int>(dropped));
        }
        return kError_Success;
    }
}

int32_t PullBuffer::GetBufferPercentage() {
    std::lock_guard lock(lock_);
    // The 64-bit product matters from about 43 million stored bytes on, where bytes_ * 100 no
    // longer fits 32 bits.
    return static_cast<int32_t>(static_cast<uint64_t>(bytes_) * 100 / size_);
}

bool PullBuffer::IsEndOfStream() {
    std::lock_guard lock(lock_);
    return endOfStream_;
}

void PullBuffer::SetEndOfStream(bool flag) {
    std::lock_guard lock(lock_);
    endOfStream_ = flag;
}

uint32_t PullBuffer::Size() {
    std::lock_guard lock(lock_);
    return size_;
}

uint32_t PullBuffer::BytesInBuffer() {
    std::lock_guard lock(lock_);
    return bytes_;
}

}  // namespace music
