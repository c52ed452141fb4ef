#include <gtest/gtest.h>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "platform/sound/ClockedSoundDevice.h"

using namespace music;

namespace {

// Ends each path with a null character and the list with one more: "a" and "b" become a\0b\0\0,
// and an empty list is a lone null.
std::string PlayListOf(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) list += path + '\0';
    return list + '\0';
}

// A player on its own context, as CreateMusicFrontEnd builds it, with a recording user interface.
class PlayerTest : public ::testing::Test {
protected:
    void StartWith(const std::vector<std::string>& paths, std::vector<std::string> switches = {}) {
        test.context.soundDevice = &device;
        player = Player::GetPlayer(&test.context);
        ui.SetPlayer(player);
        player->SetQuitSemaphore(&quit);
        switches.insert(switches.begin(), {"rillmere", "/s"});
        std::vector<char*> argv;
        for (std::string& argument : switches) argv.push_back(argument.data());
        argv.push_back(nullptr);
        player->SetArgs(static_cast<int>(switches.size()), argv.data());
        ASSERT_EQ(player->Start(PlayListOf(paths), &ui), kError_Success);
    }
    void TearDown() override {
        if (!player) return;
        Post(kEvent_Quit);
        EXPECT_TRUE(quit.TimedWait(std::chrono::seconds(30)));
        EXPECT_EQ(ui.Count(kEvent_QuitRequest), 1);
        delete player;
        EXPECT_EQ(Player::Existing(), nullptr);
    }
    void Post(int32_t type) { player->AcceptEvent(std::make_unique<Event>(type)); }

    // The player holds pointers to these members, which is safe to rely on because TearDown
    // deletes it before they are destroyed.
    musictest::TestContext test;
    platform::ClockedSoundDevice device;
    musictest::UiRecorder ui;
    Semaphore quit{0};
    Player* player = nullptr;
};

TEST_F(PlayerTest, AnEmptyListPlaysNothing) {
    StartWith({});
    Post(kEvent_Stop);
    // Posted after the Stop, so its answer shows that the Stop has been handled.
    Post(kEvent_QueryState);
    ASSERT_TRUE(ui.WaitFor(kEvent_Stopped));
    EXPECT_EQ(ui.Count(kEvent_Stopped), 1);  // only the answer to the query: Stop while stopped tells nothing
    EXPECT_EQ(ui.Count(kEvent_Playing), 0);
    EXPECT_EQ(player->State(), PlayerState_Stopped);
}

TEST_F(PlayerTest, FailingFilesCycleThroughTheListInRepeatAll) {
    StartWith({musictest::TempPath("none1.mp3"), musictest::TempPath("none2.mp3"), musictest::TempPath("none3.mp3")});
    // One round of the three failures, then a pause instead of a busy loop, then the next round.
    ASSERT_TRUE(ui.WaitFor(kEvent_ErrorText, 3));
    // Has to be shorter than the player's pause between rounds, or the next round would already be
    // counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ui.Count(kEvent_ErrorText), 3) << "a list that cannot play must not spin";
    ASSERT_TRUE(ui.WaitFor(kEvent_ErrorText, 6));
    EXPECT_EQ(ui.Count(kEvent_PlaylistDone), 0);
    EXPECT_EQ(ui.Count(kEvent_Playing), 0);
}

TEST_F(PlayerTest, StopDuringThePauseAfterAFailedPassCancelsTheRetry) {
    StartWith({musictest::TempPath("gone1.mp3"), musictest::TempPath("gone2.mp3")});
    ASSERT_TRUE(ui.WaitFor(kEvent_ErrorText, 2));
    Post(kEvent_Stop);
    Post(kEvent_QueryState);  // answered once the Stop is served
    ASSERT_TRUE(ui.WaitFor(kEvent_Stopped));
    // Has to outlast the pause before a retry, or the count would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(ui.Count(kEvent_ErrorText), 2) << "Stop cancels the pending retry";
    EXPECT_EQ(player->State(), PlayerState_Stopped);
}

TEST_F(PlayerTest, AOneItemListThatFailsStops) {
    StartWith({musictest::TempPath("none.mp3")});
    ASSERT_TRUE(ui.WaitFor(kEvent_PlaylistDone));
    // Leaves time for a wrong second attempt to show up in the counts below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ui.Count(kEvent_ErrorText), 1);
    EXPECT_EQ(ui.Count(kEvent_SongEnded), 1);
    EXPECT_EQ(player->State(), PlayerState_Stopped);
    EXPECT_EQ(player->Playlist()->GetCurrentIndex(), 0);
}

TEST_F(PlayerTest, RepeatAllStartsTheListAgainAfterItsLastSong) {
    StartWith({musictest::MakeMp3(1.0, 22050, 1, 64), musictest::MakeMp3(1.0, 44100, 2, 128)});
    ASSERT_TRUE(ui.WaitFor(kEvent_SongEnded, 2, std::chrono::seconds(60)));
    // The songs follow each other in one pipeline, format change or not: playing never stops.
    EXPECT_EQ(ui.Count(kEvent_Stopped), 0);
    EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
    EXPECT_TRUE(musictest::WaitUntil([&] { return player->Playlist()->GetCurrentIndex() == 0; }));
    // Two announcements belong to the first pass; the third is the first song coming round again.
    EXPECT_TRUE(ui.WaitFor(kEvent_MediaInfo, 3));
    EXPECT_GT(ui.Count(kEvent_TimeInfo), 0);
}

// The counts run through the whole test: Playing is 1 after the start, 2 after the restart, with
// one Stopped between, and 3 after the pause ends.
TEST_F(PlayerTest, PlayWhilePlayingRestartsAndPauseResumes) {
    StartWith({musictest::MakeMp3(3.0, 44100, 2, 128)});
    ASSERT_TRUE(ui.WaitFor(kEvent_MediaInfo));
    Post(kEvent_Play);
    ASSERT_TRUE(ui.WaitFor(kEvent_Playing, 2));
    EXPECT_EQ(ui.Count(kEvent_Stopped), 1);
    EXPECT_TRUE(ui.WaitFor(kEvent_MediaInfo, 2));  // the song was loaded again
    Post(kEvent_TogglePause);
    ASSERT_TRUE(ui.WaitFor(kEvent_Paused));
    EXPECT_EQ(player->State(), PlayerState_Paused);
    Post(kEvent_TogglePause);
    ASSERT_TRUE(ui.WaitFor(kEvent_Playing, 3));
}

TEST_F(PlayerTest, ASeekMovesTheSongAndItsClock) {
    StartWith({musictest::MakeMp3(6.0, 44100, 2, 128)});
    // Five reports show that playback is running, while the clock still has to be within its first
    // second before the seek.
    ASSERT_TRUE(ui.WaitFor(kEvent_TimeInfo, 5));
    EXPECT_EQ(ui.LastElapsedSeconds(), 0);
    // Frame 172 of 1152 samples at 44.1 kHz is 4.49 s into the song.
    player->AcceptEvent(std::make_unique<ValueEvent>(kEvent_Seek, 172));
    // The clock counts whole seconds, so 4.49 shows as 4.
    EXPECT_TRUE(musictest::WaitUntil([&] { return ui.LastElapsedSeconds() >= 4; }));
    ASSERT_TRUE(ui.WaitFor(kEvent_SongEnded, 1));
    EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
}

// The saver's list plays first and the imported file after it; -shuffle shuffles them all,
// from the first round on.
TEST_F(PlayerTest, ImportedFilesFollowTheSaversListAndShuffleMixesThem) {
    const std::string imported = musictest::TempPath("imported.mp3");
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(musictest::TempPath("listed" + std::to_string(i) + ".mp3"));
    StartWith(paths, {"-import", imported, "-shuffle"});
    Post(kEvent_Stop);
    // A forwarded event behind the stop: once it is told, the player no longer steps the list
    // (the first was the switch's own).
    Post(kEvent_ShuffleChanged);
    ASSERT_TRUE(ui.WaitFor(kEvent_ShuffleChanged, 2));
    PlaylistManager* list = player->Playlist();
    ASSERT_EQ(list->CountItems(), 9u);
    EXPECT_EQ(list->ItemAt(8)->location, "file://" + imported);
    EXPECT_TRUE(list->GetShuffle());
    // Eight of nine songs in their listed order after the shuffle would be no shuffle.
    int inPlace = 0;
    for (uint32_t step = 0; step < 9; ++step) {
        inPlace += list->GetCurrentIndex() == static_cast<int32_t>(step);
        list->Next(true);
    }
    EXPECT_LT(inPlace, 8);
    list->SetShuffle(false);  // the preference outlives the list
}

TEST(FrontEndTest, ASecondCallSharesThePlayerAndItsList) {
    musictest::TempDir();
    platform::ClockedSoundDevice device;
    // Neither file exists; the test needs just the list's length and a running event thread.
    const std::string list = PlayListOf({musictest::TempPath("a.mp3"), musictest::TempPath("b.mp3")});
    MusicFrontEnd* first = CreateMusicFrontEnd(list, device);
    MusicFrontEnd* second = CreateMusicFrontEnd(list, device);
    ASSERT_EQ(first->player(), second->player());
    EXPECT_TRUE(first->player()->EventThreadStarted());
    // Two items, not four: the second call did not add its list to the first.
    EXPECT_EQ(first->player()->Playlist()->CountItems(), 2u);
    delete first;  // quit handshake with both front ends
    EXPECT_EQ(Player::Existing(), nullptr);
    delete second;
}

}  // namespace
