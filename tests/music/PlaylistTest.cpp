/*
 * Drives a PlaylistManager directly, with no Player and no decoding, and checks it by its return
 * codes, its list state and the events it posts. The events go through the context to a recorder,
 * so a test reads at once what has been posted on its own thread and waits for what the metadata
 * work posts from another. GoogleTest builds the fixture anew for each test, so every list starts
 * empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "MusicTestSupport.h"
#include "music/playlist/PlaylistManager.h"

using namespace music;

namespace {

// Declaration order matters: the context takes the recorder's address and the list takes the
// context's, and destruction in reverse lets the list go while both still exist.
class PlaylistTest : public ::testing::Test {
protected:
    musictest::EventRecorder events;
    musictest::TestContext test{&events};
    PlaylistManager list{&test.context};

    // Items are named by their starting position (song0.mp3, song1.mp3, ...), so a location tells
    // later where an item came from. A failed ASSERT here leaves only this helper; the calling
    // test runs on.
    void Fill(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(list.AddItem(("song" + std::to_string(i) + ".mp3").c_str()), kError_Success);
    }
};

TEST_F(PlaylistTest, FirstItemBecomesCurrentBeforeItIsAnnounced) {
    ASSERT_EQ(list.AddItem("a.mp3"), kError_Success);
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    const std::vector<int32_t> types = events.Types();
    // At least two, not exactly two: a metadata update from the other thread may already have been
    // recorded.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], kEvent_CurrentItemChanged);
    EXPECT_EQ(types[1], kEvent_ItemAdded);
    EXPECT_EQ(list.AddItem(nullptr), kError_InvalidParameter);
}

// Round after round of a shuffled list: each round plays every song once, a round never opens
// with the song that closed the one before, the orders differ, and the song peeked at for the
// join is the one the round opens with.
TEST_F(PlaylistTest, EveryShuffledRoundHasItsOwnOrder) {
    Fill(5);
    ASSERT_EQ(list.SetShuffle(true), kError_Success);
    list.StartShuffledRound();
    std::vector<std::vector<std::string>> rounds;
    for (int round = 0; round < 12; ++round) {
        std::vector<std::string> order;
        for (int song = 0; song < 5; ++song) {
            order.push_back(list.GetCurrentItem()->location);
            std::string peeked;
            // On a round's fifth song the peek reaches into the next round, so that round's order
            // must be settled before Next enters it.
            ASSERT_TRUE(list.PeekNextLocation(peeked));
            ASSERT_EQ(list.Next(false), kError_Success);
            EXPECT_EQ(list.GetCurrentItem()->location, peeked);
        }
        std::vector<std::string> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a song twice in a round";
        if (!rounds.empty()) {
            EXPECT_NE(order.front(), rounds.back().back()) << "round " << round;
        }
        rounds.push_back(order);
    }
    EXPECT_NE(std::count(rounds.begin(), rounds.end(), rounds.front()), 12) << "every round in the same order";
    std::sort(rounds.begin(), rounds.end());
    // unique only drops neighbours, hence the sort. Five songs have 120 orders, so a chance repeat
    // among the twelve rounds is allowed, but more than six must differ.
    EXPECT_GT(std::unique(rounds.begin(), rounds.end()) - rounds.begin(), 6);
    list.SetShuffle(false);  // the preference outlives the list
}

TEST_F(PlaylistTest, InsertBeforeTheCurrentItemMovesTheIndex) {
    Fill(3);
    ASSERT_EQ(list.SetCurrentIndex(2), kError_Success);
    ASSERT_EQ(list.AddItem("new.mp3", 0), kError_Success);
    // song2.mp3 moves from 2 to 3 because the new item went in ahead of it; the later append
    // leaves the index alone.
    EXPECT_EQ(list.GetCurrentIndex(), 3);
    EXPECT_EQ(list.GetCurrentItem()->location, "song2.mp3");
    EXPECT_EQ(list.ItemAt(0)->location, "new.mp3");
    ASSERT_EQ(list.AddItem("end.mp3", 99), kError_Success);  // past the end: appended
    EXPECT_EQ(list.ItemAt(4)->location, "end.mp3");
    EXPECT_EQ(list.GetCurrentIndex(), 3);
}

TEST_F(PlaylistTest, NextAndPreviousByRepeatMode) {
    Fill(3);
    list.SetCurrentIndex(2);
    EXPECT_EQ(list.GetRepeatMode(), kPlaylistMode_RepeatAll);
    list.Next(false);
    EXPECT_EQ(list.GetCurrentIndex(), 0);

    list.SetRepeatMode(kPlaylistMode_RepeatNone);
    list.SetCurrentIndex(2);
    list.Next(false);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_FALSE(list.HasNext());
    list.Next(true);  // the user wraps
    EXPECT_EQ(list.GetCurrentIndex(), 0);

    list.SetRepeatMode(kPlaylistMode_RepeatOne);
    list.SetCurrentIndex(1);
    // In RepeatOne an automatic step stays on song 1, while the user's step below goes on to 2.
    list.Next(false);
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_TRUE(list.HasNext());
    list.Next(true);
    EXPECT_EQ(list.GetCurrentIndex(), 2);

    list.SetCurrentIndex(0);
    list.Previous(true);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
}

TEST_F(PlaylistTest, OutOfRangeIndexIsRefused) {
    Fill(5);
    list.SetCurrentIndex(3);
    EXPECT_EQ(list.SetCurrentIndex(5), kError_InvalidParameter);
    // The cast gives 4294967295, which must be refused and not stored as -1, the index an empty
    // list reports.
    EXPECT_EQ(list.SetCurrentIndex(static_cast<uint32_t>(-1)), kError_InvalidParameter);
    EXPECT_EQ(list.GetCurrentIndex(), 3);
}

TEST_F(PlaylistTest, ShuffleKeepsTheCurrentItem) {
    Fill(6);
    list.SetCurrentIndex(4);
    ASSERT_EQ(list.SetShuffle(true), kError_Success);
    EXPECT_EQ(list.GetCurrentItem()->location, "song4.mp3");
    // The current song keeps its place as well: index 4 before and after the shuffle.
    EXPECT_EQ(list.GetCurrentIndex(), 4);
    list.SetShuffle(false);
    EXPECT_EQ(list.GetCurrentIndex(), 4);
    EXPECT_TRUE(events.WaitFor(kEvent_ShuffleChanged, 2));
}

TEST_F(PlaylistTest, ALocationWithoutExtensionIsAnItem) {
    EXPECT_EQ(list.ReadPlaylist("noextension", nullptr), kError_FormatNotSupported);
    EXPECT_EQ(list.ReadPlaylist("list.m3u", nullptr), kError_FormatNotSupported);
    EXPECT_EQ(list.ReadPlaylist(nullptr, nullptr), kError_InvalidParameter);
    // AddItem takes the same name that ReadPlaylist refused just above.
    ASSERT_EQ(list.AddItem("noextension"), kError_Success);
    EXPECT_EQ(list.CountItems(), 1u);
}

// Holds every metadata request until released.
class GateFormat : public MetadataFormat {
public:
    int32_t Priority() const override { return 1; }
    // Runs on the list's metadata thread while the test's thread watches and sets the flags, which
    // is why they are atomic. It returns only once open is set.
    void ReadMetadata(const std::string&, Metadata& metadata) override {
        entered = true;
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        metadata.title = "filled";
    }
    std::atomic<bool> entered{false}, open{false};
};

TEST_F(PlaylistTest, ClearWhileMetadataRunsDeletesTheItemWhenTheRequestEnds) {
    auto gate = std::make_unique<GateFormat>();
    // The move empties gate, so this pointer is the test's remaining way to the flags.
    GateFormat* raw = gate.get();
    list.AddMetadataFormat(std::move(gate));
    ASSERT_EQ(list.AddItem("held.mp3"), kError_Success);
    // Without this wait Clear could run before the request has begun, and the overlap would go
    // untested.
    ASSERT_TRUE(musictest::WaitUntil([&] { return raw->entered.load(); }));
    ASSERT_EQ(list.Clear(), kError_Success);
    EXPECT_EQ(list.CountItems(), 0u);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    EXPECT_EQ(list.GetCurrentItem(), nullptr);
    raw->open = true;
    // The request ends without an update (ASan would see a leak or a use after free).
    ASSERT_TRUE(events.WaitFor(kEvent_PlaylistCleared));
    // An event that must not come cannot be waited for, so the released request, which polls every
    // millisecond, gets 50 ms to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.Count(kEvent_ItemUpdated), 0);
}

TEST_F(PlaylistTest, MetadataRequestsUpdateLiveItems) {
    Fill(2);
    EXPECT_TRUE(events.WaitFor(kEvent_ItemUpdated, 2));
}

}  // namespace
