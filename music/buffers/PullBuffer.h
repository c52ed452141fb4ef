// A ring of bytes with one writer and one reader that never blocks. Each side reserves a
// contiguous region (BeginWrite, BeginRead), works on it without a lock and commits what it used
// (EndWrite, EndRead). The overflow area behind the ring lets a writer run past the ring's end
// (the part is wrapped to the start on commit) and a reader see a wrapped region contiguously.
// Operations that must wait for an open reservation poll every 10 ms and answer
// kError_Interrupt once the buffer is shutting down.
//
// Threads: one writer thread and one reader thread; lock_ guards every index, count, flag and
// reservation, and the memory outside the two reservations. The reserved regions belong to
// their side alone until it commits; exit_ is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "music/core/EngineContext.h"
#include "music/core/Errors.h"
#include "music/core/Mutex.h"

namespace music {

class PullBuffer {
public:
    PullBuffer(uint32_t size, uint32_t overflowSize, EngineContext* context);
    virtual ~PullBuffer();
    PullBuffer(const PullBuffer&) = delete;
    PullBuffer& operator=(const PullBuffer&) = delete;

    // 0; 7 when there is no room for n bytes yet; 28 when shutting down.
    virtual Error BeginWrite(void** out, uint32_t n);
    virtual Error EndWrite(uint32_t n);
    // Commits the last bytes and sets end of stream in one step, so a Clear between the two
    // cannot leave an empty buffer marked as ended.
    Error EndWrite(uint32_t n, bool endOfStream);
    // 0; 2 when the overflow area is too small; 24 when fewer than n bytes can be read;
    // 33 at end of stream with fewer than n bytes left; 28 when shutting down.
    virtual Error BeginRead(void** out, uint32_t n);
    virtual Error EndRead(uint32_t n);
    // Drops the oldest bytes beyond half the ring (for a reader behind a live source).
    virtual Error DiscardBytes();
    virtual int32_t GetBufferPercentage();

    virtual Error Clear();
    Error GetReadIndex(uint32_t* index);
    Error GetWriteIndex(uint32_t* index);
    // 7 when more bytes are stored than newSize holds; 16 once the buffer has been read.
    Error Resize(uint32_t newSize, uint32_t newOverflow);
    bool IsEndOfStream();
    void SetEndOfStream(bool flag);

    uint32_t Size();
    uint32_t BytesInBuffer();

protected:
    // Shuts the buffer down; waits of other threads return 28.
    void Interrupt() { exit_ = true; }
    // Waits (10 ms polls) until the given reservations are closed; false on shut-down. Returns
    // with the lock held when true.
    bool LockWhenIdle(bool readSide, bool writeSide);

    EngineContext* context_;
    Mutex lock_;
    std::atomic<bool> exit_{false};
    uint32_t bytes_ = 0;
    uint32_t overflowSize_;
    uint32_t size_;
    uint32_t readIndex_ = 0;
    uint32_t writeIndex_ = 0;
    bool endOfStream_ = false;
    uint32_t writeReservation_ = 0;
    uint32_t readReservation_ = 0;
    std::vector<uint8_t> memory_;
};

}  // namespace music
