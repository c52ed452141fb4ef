/*
 * Tests PullBuffer, a byte ring read and written in place, and EventBuffer, which adds events that
 * hold a position among the bytes. Each access is a pair: Begin hands out one contiguous region,
 * and End commits how much of it was used and moves the index. The constructor takes the ring's
 * size and that of an overflow area behind it, which keeps a region crossing the ring's end in one
 * piece. Most tests first move the indices to a chosen spot with Put and Take, then check the next
 * grant or refusal. The last but one of the concerns is threads: a writer and a reader share one
 * EventBuffer under load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "MusicTestSupport.h"
#include "music/buffers/EventBuffer.h"

using namespace music;

namespace {

// Writes n bytes counting up from `first` and commits them.
void Put(PullBuffer& buffer, uint32_t n, uint8_t first = 0) {
    void* room = nullptr;
    ASSERT_EQ(buffer.BeginWrite(&room, n), kError_Success);
    // The cast wraps at 256, so longer blocks repeat the pattern.
    for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(room)[i] = static_cast<uint8_t>(first + i);
    ASSERT_EQ(buffer.EndWrite(n), kError_Success);
}

// Reads and drops n bytes without looking at them, to bring the read index to a chosen place.
void Take(PullBuffer& buffer, uint32_t n) {
    void* data = nullptr;
    ASSERT_EQ(buffer.BeginRead(&data, n), kError_Success);
    ASSERT_EQ(buffer.EndRead(n), kError_Success);
}

class PullBufferTest : public ::testing::Test {
protected:
    musictest::TestContext test;
};

TEST_F(PullBufferTest, EmptyRingInTheMiddleGrantsAWriteThatWrapsThroughTheOverflowArea) {
    PullBuffer buffer(100, 50, &test.context);
    Put(buffer, 60);
    Take(buffer, 60);  // empty, both indices at 60
    void* room = nullptr;
    // From 60 only 40 bytes remain before the end; the other 40 go to the overflow area, which has
    // room for 50. The write index then becomes (60 + 80) - 100 = 40.
    ASSERT_EQ(buffer.BeginWrite(&room, 80), kError_Success);
    for (uint8_t i = 0; i < 80; ++i) static_cast<uint8_t*>(room)[i] = i;
    ASSERT_EQ(buffer.EndWrite(80), kError_Success);
    uint32_t writeIndex = 0;
    ASSERT_EQ(buffer.GetWriteIndex(&writeIndex), kError_Success);
    EXPECT_EQ(writeIndex, 40u);
    // The 40 bytes past the ring's end now sit at its start: read them back through a wrap.
    void* data = nullptr;
    ASSERT_EQ(buffer.BeginRead(&data, 80), kError_Success);
    for (uint8_t i = 0; i < 80; ++i) ASSERT_EQ(static_cast<uint8_t*>(data)[i], i);
    buffer.EndRead(80);
}

TEST_F(PullBufferTest, EmptyRingNeverGrantsMoreThanItsMemory) {
    PullBuffer buffer(100, 50, &test.context);
    void* room = nullptr;
    // The limit is the ring's 100 bytes, not 150: the overflow area adds no capacity. The refusal
    // reserves nothing, so the full 100 can still be granted below.
    EXPECT_EQ(buffer.BeginWrite(&room, 101), kError_BufferTooSmall);
    EXPECT_EQ(buffer.BeginWrite(&room, 100), kError_Success);
}

TEST_F(PullBufferTest, AWriteEndingAtTheRingsEndLeavesTheWriteIndexAtZero) {
    PullBuffer buffer(64, 16, &test.context);
    Put(buffer, 64);
    // Starts at a value other than the expected one, so a call that stored nothing would be
    // noticed.
    uint32_t writeIndex = 1;
    ASSERT_EQ(buffer.GetWriteIndex(&writeIndex), kError_Success);
    EXPECT_EQ(writeIndex, 0u);
    void* room = nullptr;
    // Both indices are 0 here, just as in an empty ring, so the indices alone cannot tell full
    // from empty.
    EXPECT_EQ(buffer.BeginWrite(&room, 1), kError_BufferTooSmall);  // full
}

TEST_F(PullBufferTest, AReadAcrossTheEndIsContiguousThroughTheOverflowArea) {
    PullBuffer buffer(100, 20, &test.context);
    Put(buffer, 90);
    Take(buffer, 90);
    Put(buffer, 10, 0);   // bytes 90..99
    Put(buffer, 10, 10);  // bytes 0..9
    void* data = nullptr;
    ASSERT_EQ(buffer.BeginRead(&data, 18), kError_Success);  // m = 10 < n = 18 <= m + 20
    for (uint8_t i = 0; i < 18; ++i) EXPECT_EQ(static_cast<uint8_t*>(data)[i], i);
    // Ends the read without consuming any bytes.
    buffer.EndRead(0);
    // More than the overflow area can hold: refused with 2, nothing reserved.
    PullBuffer small(100, 4, &test.context);
    Put(small, 90);
    Take(small, 90);
    Put(small, 10);
    Put(small, 90);  // full, both indices at 90: the readable length has no bound
    // From 90, ten bytes lie before the end, so a read of 16 needs 16 - 10 = 6 in the overflow
    // area, which has only 4.
    EXPECT_EQ(small.BeginRead(&data, 16), kError_InvalidParameter);
    EXPECT_NE(test.LogText().find("Overflow buffer is too small!! \nNeeded 6 but had only 4 for overflow.\n"),
              std::string::npos);
}

TEST_F(PullBufferTest, EndOfStreamHandsOutNoMoreThanIsLeft) {
    PullBuffer buffer(64, 0, &test.context);
    Put(buffer, 5);
    void* data = nullptr;
    // A request is granted whole or not at all. Five bytes are there and six are asked for: before
    // the end of the stream more may still come, afterwards the same request can never be met,
    // hence the two errors.
    EXPECT_EQ(buffer.BeginRead(&data, 6), kError_NoDataAvailable);
    buffer.SetEndOfStream(true);
    EXPECT_EQ(buffer.BeginRead(&data, 6), kError_EndOfStream);
    EXPECT_EQ(buffer.BeginRead(&data, 5), kError_Success);
}

TEST_F(PullBufferTest, ResizeIsRefusedOnceReadOrWhenTooSmall) {
    PullBuffer buffer(64, 0, &test.context);
    Put(buffer, 40);
    EXPECT_EQ(buffer.Resize(32, 0), kError_BufferTooSmall);
    ASSERT_EQ(buffer.Resize(128, 0), kError_Success);
    EXPECT_EQ(buffer.Size(), 128u);
    uint32_t writeIndex = 0;
    buffer.GetWriteIndex(&writeIndex);
    EXPECT_EQ(writeIndex, 40u);
    // One byte read is enough to refuse a resize, although the 39 left would fit easily into 256.
    Take(buffer, 1);
    EXPECT_EQ(buffer.Resize(256, 0), kError_InvalidError);
    const std::string log = test.LogText();
    EXPECT_NE(log.find("Pullbuffer: Not resized. Too many bytes in buffer.\n"), std::string::npos);
    EXPECT_NE(log.find("Pullbuffer: Not resized. The buffer has been read.\n"), std::string::npos);
}

TEST_F(PullBufferTest, PercentageAndDiscardKeepTheNewestHalf) {
    PullBuffer buffer(65536, 0, &test.context);
    Put(buffer, 32768);
    EXPECT_EQ(buffer.GetBufferPercentage(), 50);
    Put(buffer, 16384);
    // 32768 + 16384 = 49152 bytes are queued. Half of the ring's size, 32768, is kept, so the read
    // index moves over the oldest 16384.
    ASSERT_EQ(buffer.DiscardBytes(), kError_Success);
    EXPECT_EQ(buffer.BytesInBuffer(), 32768u);
    uint32_t readIndex = 0;
    buffer.GetReadIndex(&readIndex);
    EXPECT_EQ(readIndex, 16384u);
    EXPECT_NE(test.LogText().find("Input: Discarding 16384 bytes.\n"), std::string::npos);
}

TEST_F(PullBufferTest, ClearEmptiesAndDropsEndOfStream) {
    PullBuffer buffer(64, 0, &test.context);
    Put(buffer, 10);
    buffer.SetEndOfStream(true);
    // The end mark has to go with the bytes, or the next stream through this buffer would look
    // finished.
    ASSERT_EQ(buffer.Clear(), kError_Success);
    EXPECT_FALSE(buffer.IsEndOfStream());
    EXPECT_EQ(buffer.BytesInBuffer(), 0u);
}

TEST_F(PullBufferTest, EventBufferNeverReadsUpToAnEvent) {
    EventBuffer buffer(64, 0, &test.context);
    Put(buffer, 8);
    buffer.AcceptEvent(std::make_unique<ValueEvent>(kEvent_FrameIndex, 7));  // at position 8
    Put(buffer, 8);
    void* data = nullptr;
    EXPECT_EQ(buffer.BeginRead(&data, 8), kError_EventPending);  // would end exactly at it
    ASSERT_EQ(buffer.BeginRead(&data, 7), kError_Success);
    buffer.EndRead(7);
    EXPECT_EQ(buffer.BeginRead(&data, 1), kError_EventPending);  // one byte ahead: even one byte reaches it
    ASSERT_NE(buffer.PeekEvent(), nullptr);
    EXPECT_EQ(buffer.PeekEvent()->Type(), kEvent_FrameIndex);
    // Taking the event out hands it to the caller and lifts the barrier at position 8; the nine
    // bytes left of the 16 can then be read in one go.
    std::unique_ptr<Event> event = buffer.GetEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(static_cast<ValueEvent&>(*event).value, 7);
    EXPECT_EQ(buffer.BeginRead(&data, 9), kError_Success);
}

TEST_F(PullBufferTest, EventBufferClearDeletesItsEvents) {
    EventBuffer buffer(64, 0, &test.context);
    // Accepted before any bytes, so it sits at position 0, ahead of the block.
    buffer.AcceptEvent(std::make_unique<Event>(kEvent_EndOfStream));
    Put(buffer, 8);
    ASSERT_EQ(buffer.Clear(), kError_Success);
    EXPECT_EQ(buffer.GetEvent(), nullptr);
    EXPECT_EQ(buffer.BytesInBuffer(), 0u);
}

// One writer adds an event before every block, as the decoder does, while the reader takes
// events and blocks, with busy threads preempting both. Every block must come after its own
// event (an event right behind a block is handed out first, so the reader may be one ahead): a
// block read past an event it never saw leaves that event stale at the head.
TEST_F(PullBufferTest, EventBufferReaderNeverPassesAnEventUnderLoad) {
    constexpr uint32_t kBlock = 8, kBlocks = 500000;
    // The ring holds exactly one block, so block 1 cannot be written until block 0 has been read,
    // and the two threads meet at every block. Each block starts at index 0 and never wraps, so no
    // overflow area is needed.
    EventBuffer buffer(kBlock, 0, &test.context);
    std::atomic<bool> done{false}, abandoned{false};
    std::vector<std::thread> load;
    // hardware_concurrency() may return 0; max keeps at least two busy threads.
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&] {
            while (!done) std::this_thread::yield();
        });
    std::thread writer([&] {
        for (uint32_t i = 0; i < kBlocks; ++i) {
            // The event goes in before its block is written, so it takes the position where that
            // block starts.
            buffer.AcceptEvent(std::make_unique<ValueEvent>(kEvent_FrameIndex, static_cast<int32_t>(i)));
            void* room = nullptr;
            while (buffer.BeginWrite(&room, kBlock) != kError_Success) {
                // When the reader has stopped early nobody empties the ring, and without this way
                // out the join below would never return.
                if (abandoned) return;
                std::this_thread::yield();
            }
            memcpy(room, &i, sizeof i);
            buffer.EndWrite(kBlock);
        }
        buffer.AcceptEvent(std::make_unique<Event>(kEvent_EndOfStream));
    });
    // Signed and 64 bits wide, so that -1, no event yet, compares as less than block 0.
    int64_t lastEvent = -1;
    uint32_t blocks = 0, passed = 0;
    for (bool ended = false;;) {
        void* data = nullptr;
        const Error result = buffer.BeginRead(&data, kBlock);
        if (result == kError_Success) {
            uint32_t index = 0;
            // The number is copied out before EndRead, which frees the ring for the writer to
            // overwrite.
            memcpy(&index, data, sizeof index);
            buffer.EndRead(kBlock);
            // Block 5 with event 4 as the last one seen means event 5 was passed. Block 5 after
            // event 6 is fine, as the reader may be one ahead.
            if (static_cast<int64_t>(index) > lastEvent) ++passed;
            ++blocks;
        } else if (result == kError_EventPending) {
            std::unique_ptr<Event> event = buffer.GetEvent();
            if (!event) {  // the threads below must still be joined
                ADD_FAILURE() << "an event was pending but none came";
                break;
            }
            if (event->Type() == kEvent_EndOfStream)
                ended = true;
            else
                lastEvent = static_cast<ValueEvent&>(*event).value;
        } else {
            EXPECT_EQ(result, kError_NoDataAvailable);
            // The end event can be handed out while the last block is still unread, so seeing it
            // does not stop the loop; only an empty ring after it does.
            if (ended || result != kError_NoDataAvailable) break;
            std::this_thread::yield();
        }
        // A passed event leaves the end unreachable: the reader stops at the first.
        if (passed > 0) break;
    }
    // Set before the join, so a writer still waiting for room can leave. The load threads run on
    // until the writer is done.
    abandoned = true;
    writer.join();
    done = true;
    for (std::thread& thread : load) thread.join();
    EXPECT_EQ(passed, 0u) << "blocks read past their events";
    EXPECT_EQ(blocks, kBlocks);
}

}  // namespace
