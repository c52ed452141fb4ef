#include <gtest/gtest.h>

#include <cstring>

#include "MusicTestSupport.h"
#include "music/decode/MpegDecodeStage.h"
#include "music/input/LocalFileInput.h"
#include "music/output/Mixer.h"
#include "music/output/SoundCardOutput.h"
#include "platform/sound/ClockedSoundDevice.h"

using namespace music;

namespace {

constexpr uint32_t kBlock = 4608;  // 1152 samples, 16-bit stereo
constexpr uint32_t kBlockFrames = 1152;

std::chrono::microseconds BlocksOfTime(uint32_t blocks) {
    // Rounded up to the microsecond, so the clock passes the whole blocks.
    return std::chrono::microseconds((blocks * kBlockFrames * 1000000ull + 44099) / 44100);
}

class SoundCardOutputTest : public ::testing::Test {
protected:
    // periodFrames 0: the device takes the ring frame by frame as its clock passes.
    explicit SoundCardOutputTest(uint32_t periodFrames = 0)
        : device(platform::ClockedSoundDevice::Clock::Manual, 1.0, periodFrames) {
        test.context.soundDevice = &device;
        device.setCapture([this](const platform::SoundBuffer&, const uint8_t* bytes, uint32_t count) {
            played.insert(played.end(), bytes, bytes + count);
        });
        output = std::make_unique<SoundCardOutput>(&test.context);
        output->SetInputBuffer(&blocks);
        OutputInfo info{16, 2, 44100, kBlock, kBlockFrames};
        blocks.AcceptEvent(std::make_unique<OutputInfoEvent>(info));
    }
    ~SoundCardOutputTest() override { output.reset(); }

    // Queues blocks as the decode stage does: a frame index before each.
    void Feed(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            blocks.AcceptEvent(std::make_unique<ValueEvent>(kEvent_FrameIndex, nextFrame));
            void* room = nullptr;
            ASSERT_EQ(blocks.BeginWrite(&room, kBlock), kError_Success);
            memset(room, static_cast<int>(1 + nextFrame % 200), kBlock);
            blocks.EndWrite(kBlock);
            ++nextFrame;
        }
    }
    bool StateBecomes(int32_t state) {
        return musictest::WaitUntil([&] { return output->BufferState() == state; });
    }
    int32_t LastElapsedSeconds() {
        int32_t seconds = -1;
        events.Visit([&](const Event& event) {
            if (event.Type() == kEvent_TimeInfo) seconds = static_cast<const TimeInfoEvent&>(event).seconds;
        });
        return seconds;
    }

    musictest::EventRecorder events;
    musictest::TestContext test{&events};
    platform::ClockedSoundDevice device;
    EventBuffer blocks{64 * kBlock, 0, &test.context};
    std::unique_ptr<SoundCardOutput> output;
    std::vector<uint8_t> played;
    int32_t nextFrame = 0;
};

TEST_F(SoundCardOutputTest, FillsStartsRunsDryAndRestarts) {
    output->Resume();
    Feed(3);
    // Three blocks are not enough to start.
    ASSERT_TRUE(musictest::WaitUntil([&] { return blocks.BytesInBuffer() == 0; }));
    // All three are in the ring once the event buffer is empty; the step finds them too few.
    EXPECT_EQ(output->GetStatus(), SoundCardOutput::kBufferFilling);
    device.advance(BlocksOfTime(1));
    EXPECT_TRUE(played.empty()) << "the buffer plays before it was filled";

    Feed(1);
    ASSERT_TRUE(StateBecomes(1));
    device.advance(BlocksOfTime(4));
    ASSERT_EQ(played.size(), 4 * kBlock);
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(played[b * kBlock], 1 + b);

    // The decoder stalls: silence is written, then the buffer stops and is cleared.
    ASSERT_TRUE(StateBecomes(3));
    EXPECT_EQ(output->Underruns(), 1u);
    device.advance(BlocksOfTime(1));
    ASSERT_TRUE(StateBecomes(0));
    EXPECT_EQ(played[4 * kBlock], 0);  // what played after the song's blocks was the silence

    // Playback starts again once more than three blocks are queued.
    played.clear();
    Feed(4);
    ASSERT_TRUE(StateBecomes(1));
    device.advance(BlocksOfTime(4));
    ASSERT_EQ(played.size(), 4 * kBlock);
    EXPECT_EQ(played[0], 5);
    EXPECT_EQ(played[3 * kBlock], 8);
}

TEST_F(SoundCardOutputTest, AFullBufferWaitsForTheRefillMarkThenTakesARun) {
    output->Resume();
    Feed(60);
    ASSERT_TRUE(StateBecomes(SoundCardOutput::kBufferFull));
    // 31 blocks are queued; the rest waits in the event buffer.
    const uint32_t waiting = blocks.BytesInBuffer();
    ASSERT_GE(waiting, 20 * kBlock);
    // Two blocks played leave the ring above the refill mark: it stays full, the writer waits.
    device.advance(BlocksOfTime(2));
    EXPECT_EQ(output->GetStatus(), SoundCardOutput::kBufferFull);
    EXPECT_EQ(blocks.BytesInBuffer(), waiting);
    // Below it, the writer takes the blocks up to the high mark again in one run.
    device.advance(BlocksOfTime(SoundCardOutput::kHighBlocks - SoundCardOutput::kRefillBlocks - 1));
    ASSERT_TRUE(musictest::WaitUntil([&] {
        return blocks.BytesInBuffer() ==
               waiting - (SoundCardOutput::kHighBlocks - SoundCardOutput::kRefillBlocks + 1) * kBlock;
    }));
    EXPECT_TRUE(StateBecomes(SoundCardOutput::kBufferFull));
    EXPECT_EQ(output->Underruns(), 0u);
}

TEST_F(SoundCardOutputTest, ElapsedTimeFollowsThePlayCursorAndJumps) {
    output->Resume();
    Feed(4);
    ASSERT_TRUE(StateBecomes(1));
    ASSERT_TRUE(events.WaitFor(kEvent_TimeInfo, 4));
    EXPECT_EQ(LastElapsedSeconds(), 0);
    // A seek: frame 441 at 1152 samples a frame is 11.52 s into the song.
    nextFrame = 441;
    Feed(2);
    ASSERT_TRUE(events.WaitFor(kEvent_TimeInfo, 5));
    EXPECT_EQ(LastElapsedSeconds(), 11);
}

TEST_F(SoundCardOutputTest, TheLastBlockIsPlayedBeforeTheSongEnds) {
    output->Resume();
    Feed(2);  // shorter than the start mark
    blocks.AcceptEvent(std::make_unique<ValueEvent>(kEvent_FrameIndex, nextFrame));
    blocks.AcceptEvent(std::make_unique<Event>(kEvent_EndOfStream));
    // Playing out starts the short ring; the clock stands, so nothing of it has been heard.
    ASSERT_TRUE(StateBecomes(SoundCardOutput::kBufferPlaying));
    EXPECT_EQ(events.Count(kEvent_SongEnded), 0) << "the song ended before it was heard";
    // Let the clock run until the song is over.
    ASSERT_TRUE(musictest::WaitUntil([&] {
        device.advance(std::chrono::milliseconds(5));
        return events.Count(kEvent_SongEnded) == 1;
    }));
    ASSERT_GE(played.size(), 2 * kBlock);
    EXPECT_EQ(played[0], 1);
    EXPECT_EQ(played[2 * kBlock - 1], 2);
    EXPECT_EQ(output->Underruns(), 0u);
}

TEST_F(SoundCardOutputTest, WithoutADeviceTheSongEndsWithAnError) {
    test.context.soundDevice = nullptr;
    auto deviceless = std::make_unique<SoundCardOutput>(&test.context);
    EventBuffer input(16 * kBlock, 0, &test.context);
    deviceless->SetInputBuffer(&input);
    input.AcceptEvent(std::make_unique<OutputInfoEvent>(OutputInfo{16, 2, 44100, kBlock, kBlockFrames}));
    deviceless->Resume();
    EXPECT_TRUE(events.WaitFor(kEvent_ErrorStop));
    EXPECT_TRUE(events.WaitFor(kEvent_ErrorText));
    deviceless.reset();
    test.context.soundDevice = &device;
}

// A device like SDL's, which takes 16384 frames (about 14.2 blocks) a period, the first one
// the moment the ring starts.
class PeriodicSoundCardOutputTest : public SoundCardOutputTest {
protected:
    static constexpr uint32_t kPeriodFrames = 16384, kPeriodBytes = kPeriodFrames * 4;
    PeriodicSoundCardOutputTest() : SoundCardOutputTest(kPeriodFrames) {}
    std::chrono::microseconds Periods(uint32_t count) {
        return std::chrono::microseconds((count * kPeriodFrames * 1000000ull + 44099) / 44100);
    }
    // The played bytes from `from` on are the song's blocks, block `first` onwards.
    void ExpectBlocks(size_t from, size_t to, uint32_t first) {
        for (size_t at = from; at < to; at += kBlock / 4)
            ASSERT_EQ(played[at], 1 + (first + (at - from) / kBlock) % 200) << "at byte " << at;
    }
};

TEST_F(PeriodicSoundCardOutputTest, PlaybackStartsWithAWholePeriodOfTheSongQueued) {
    output->Resume();
    // More than the event buffer holds: the rest once the ring has taken the first.
    Feed(50);
    ASSERT_TRUE(musictest::WaitUntil([&] { return blocks.BytesInBuffer() == 0; }));
    Feed(30);
    ASSERT_TRUE(StateBecomes(SoundCardOutput::kBufferFull));
    // The first period went at the start: all of it is the song, none the ring's silence.
    ASSERT_EQ(played.size(), kPeriodBytes);
    ExpectBlocks(0, kPeriodBytes, 0);
    // The periods after it follow on without a gap.
    for (uint32_t period = 1; period <= 2; ++period) {
        device.advance(Periods(1));
        ASSERT_EQ(played.size(), (period + 1) * kPeriodBytes);
        ASSERT_TRUE(StateBecomes(SoundCardOutput::kBufferFull));
    }
    ExpectBlocks(0, played.size(), 0);
    EXPECT_EQ(output->Underruns(), 0u);
}

// The decoder stalls and the next period takes more than is queued: the cursor passes the write
// offset. That is an underrun, silence and a reset, not a ring read as nearly full whose old
// bytes play again.
TEST_F(PeriodicSoundCardOutputTest, APeriodPastTheWrittenBytesIsAnUnderrun) {
    output->Resume();
    Feed(18);  // just over the start mark
    ASSERT_TRUE(musictest::WaitUntil([&] { return blocks.BytesInBuffer() == 0; }));
    ASSERT_TRUE(StateBecomes(SoundCardOutput::kBufferPlaying));
    device.advance(Periods(1));
    ASSERT_TRUE(StateBecomes(SoundCardOutput::kBufferFilling));
    EXPECT_EQ(output->Underruns(), 1u);
    device.advance(Periods(3));
    ExpectBlocks(0, 18 * kBlock, 0);
    for (size_t at = 18 * kBlock; at < played.size(); ++at) ASSERT_EQ(played[at], 0) << "at byte " << at;
}

TEST(SoundBufferTest, LocksWrapIntoTwoRegionsAndTheClockConsumesTheRealRate) {
    platform::ClockedSoundDevice device(platform::ClockedSoundDevice::Clock::Manual);
    std::unique_ptr<platform::SoundBuffer> buffer = device.createBuffer({2, 44100, 16}, 4000);
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(device.createBuffer({2, 44100, 16}, 4001));  // not whole sample frames
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    ASSERT_EQ(buffer->lock(3000, 1500, &first, &firstBytes, &second, &secondBytes), platform::SoundStatus::Ok);
    EXPECT_EQ(firstBytes, 1000u);
    EXPECT_EQ(secondBytes, 500u);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(buffer->unlock(first, firstBytes, second, secondBytes), platform::SoundStatus::Ok);
    EXPECT_EQ(buffer->lock(4000, 1, &first, &firstBytes, &second, &secondBytes),
              platform::SoundStatus::InvalidArgument);
    EXPECT_EQ(buffer->lock(0, 4001, &first, &firstBytes, &second, &secondBytes),
              platform::SoundStatus::InvalidArgument);

    device.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(device.consumedBytes(), 0u);  // stopped
    buffer->play();
    device.advance(std::chrono::seconds(1));
    EXPECT_EQ(device.consumedBytes(), 176400u);
    EXPECT_EQ(buffer->currentPosition(), 176400u % 4000);
}

// A ring's position notification comes once, on the move that brings the cursor onto or past its
// offset, also across the ring's end; a new one replaces it; stopping or moving the cursor
// drops it.
TEST(SoundBufferTest, APositionNotificationComesOnceWhenTheCursorReachesItsOffset) {
    platform::ClockedSoundDevice device(platform::ClockedSoundDevice::Clock::Manual);
    constexpr uint32_t kRing = 4000;
    std::unique_ptr<platform::SoundBuffer> buffer = device.createBuffer({2, 44100, 16}, kRing);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->notifyWhenPassed(kRing, [] {}), platform::SoundStatus::InvalidArgument);
    buffer->play();
    int fired = 0, replaced = 0;
    // Arms at `offset` and plays 1 ms at a time until the cursor has moved `past` bytes beyond
    // it, checking that the notification has come exactly when the cursor got there.
    auto expectOnceAt = [&](uint32_t offset, uint32_t past) {
        fired = 0;
        const uint32_t distance = (offset + kRing - buffer->currentPosition()) % kRing;
        const uint64_t armedAt = device.consumedBytes();
        ASSERT_EQ(buffer->notifyWhenPassed(offset, [&] { ++fired; }), platform::SoundStatus::Ok);
        while (device.consumedBytes() - armedAt < distance + past) {
            device.advance(std::chrono::milliseconds(1));
            ASSERT_EQ(fired, device.consumedBytes() - armedAt >= distance ? 1 : 0)
                << "offset " << offset << ", cursor at " << buffer->currentPosition();
        }
    };
    expectOnceAt(1000, kRing + 500);  // and not again a ring later
    expectOnceAt(100, 300);           // across the ring's end from where the last case left it

    ASSERT_EQ(buffer->notifyWhenPassed((buffer->currentPosition() + 200) % kRing, [&] { ++replaced; }),
              platform::SoundStatus::Ok);
    expectOnceAt((buffer->currentPosition() + 2000) % kRing, 100);
    EXPECT_EQ(replaced, 0);

    for (const bool stopFirst : {true, false}) {
        fired = 0;
        ASSERT_EQ(buffer->notifyWhenPassed((buffer->currentPosition() + 400) % kRing, [&] { ++fired; }),
                  platform::SoundStatus::Ok);
        if (stopFirst) {
            buffer->stop();
            buffer->play();
        } else {
            buffer->setCurrentPosition(0);
        }
        device.advance(std::chrono::milliseconds(100));
        EXPECT_EQ(fired, 0) << (stopFirst ? "after a stop" : "after the cursor was moved");
    }
}

TEST(MixerTest, PercentOfTheRange) {
    EXPECT_EQ(Mixer::Percent(32768, 0, 65535), 50);
    EXPECT_EQ(Mixer::Percent(65535, 0, 65535), 100);
    EXPECT_EQ(Mixer::Percent(5, 5, 5), 0);
    platform::ClockedSoundDevice device(platform::ClockedSoundDevice::Clock::Manual);
    Mixer mixer(device);
    ASSERT_EQ(mixer.SetVolume(40), kError_Success);
    EXPECT_EQ(mixer.GetVolume(), 40);
}

}  // namespace

// Song 1 and, queued after it, song 2, on real files, as the player sets them up.
class SoundCardOutputQueueTest : public ::testing::Test {
protected:
    SoundCardOutputQueueTest() { test.context.soundDevice = &device; }
    ~SoundCardOutputQueueTest() override { output.reset(); }

    void Play(const std::string& first, const std::string& second) {
        PlayAlone(first);
        Queue(second);
    }
    void PlayAlone(const std::string& first) {
        output = std::make_unique<SoundCardOutput>(&test.context);
        output->SetSong(1);
        auto [input, decode] = StagesOf(1);
        output->SetInputStage(std::move(input));
        output->SetDecodeStage(std::move(decode));
        ASSERT_EQ(output->SetTo(first), kError_Success);
        output->Resume();
    }
    void Queue(const std::string& second) {
        auto [nextInput, nextDecode] = StagesOf(2);
        ASSERT_EQ(output->QueueNext(std::move(nextInput), std::move(nextDecode), second, 2), kError_Success);
    }
    std::vector<uint32_t> EndedSongs() {
        std::vector<uint32_t> ended;
        events.Visit([&](const Event& event) {
            if (event.Type() == kEvent_SongEnded) ended.push_back(static_cast<const SongEvent&>(event).song);
        });
        return ended;
    }

    musictest::EventRecorder events;
    musictest::TestContext test{&events};
    platform::ClockedSoundDevice device{platform::ClockedSoundDevice::Clock::Manual};
    std::unique_ptr<SoundCardOutput> output;

private:
    std::pair<std::unique_ptr<LocalFileInput>, std::unique_ptr<MpegDecodeStage>> StagesOf(uint32_t song) {
        auto input = std::make_unique<LocalFileInput>(&test.context);
        auto decode = std::make_unique<MpegDecodeStage>(&test.context);
        input->SetSong(song);
        decode->SetSong(song);
        decode->SetInputStage(input.get());
        decode->SetOutputStage(output.get());
        return {std::move(input), std::move(decode)};
    }
};

// A pause at a gapless join drops what the ring holds, the rest of the first song with it: that
// song is over at once, not once the cursor has reached where its end would have been.
TEST_F(SoundCardOutputQueueTest, APauseAtAJoinEndsTheSongItCutShort) {
    // The first song fits in the ring whole, so the second is joined on while the clock stands.
    Play(musictest::MakeMp3(0.2, 44100, 2, 128), musictest::MakeMp3(1.0, 44100, 2, 128));
    ASSERT_TRUE(musictest::WaitUntil([&] { return output->WritingSong() == 2; }));
    EXPECT_EQ(events.Count(kEvent_SongEnded), 0);

    output->Pause();
    ASSERT_TRUE(events.WaitFor(kEvent_SongEnded, 1, std::chrono::seconds(3)));
    EXPECT_EQ(EndedSongs(), std::vector<uint32_t>{1});
}

// A queued song of another format is played from what its own stages decoded ahead, once the
// first has played out, by the same output: each song ends once.
TEST_F(SoundCardOutputQueueTest, AQueuedSongOfAnotherFormatFollowsFromItsOwnStages) {
    Play(musictest::MakeMp3(0.2, 44100, 2, 128), musictest::MakeMp3(0.3, 22050, 1, 64));
    ASSERT_TRUE(musictest::WaitUntil([&] {
        device.advance(std::chrono::milliseconds(10));
        return events.Count(kEvent_SongEnded) == 2;
    }));
    EXPECT_EQ(EndedSongs(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(output->WritingSong(), 2u);
    EXPECT_EQ(events.Count(kEvent_ErrorText), 0);
}

// The player queues a song once it hears that the one before ended, which may be after the
// current song's last blocks went in: the song waits for it and it still joins on.
TEST_F(SoundCardOutputQueueTest, ASongQueuedAfterTheLastBlocksWentInStillJoinsOn) {
    const std::string first = musictest::MakeMp3(0.3, 44100, 2, 128);
    const size_t blocks = (musictest::DecodeWithPlayer(first).size() / 2 + 1151) / 1152;
    PlayAlone(first);
    // One elapsed-time report per block taken; the clock stands, so the ring holds them all.
    ASSERT_TRUE(events.WaitFor(kEvent_TimeInfo, static_cast<int>(blocks)));
    Queue(musictest::MakeMp3(0.3, 44100, 2, 128));
    ASSERT_TRUE(musictest::WaitUntil([&] { return output->WritingSong() == 2; }));
    ASSERT_TRUE(musictest::WaitUntil([&] {
        device.advance(std::chrono::milliseconds(10));
        return events.Count(kEvent_SongEnded) == 2;
    }));
    EXPECT_EQ(EndedSongs(), (std::vector<uint32_t>{1, 2}));
}
