// The engine on a real PulseAudio server that the test starts, kills and starts again: the
// music comes back by itself, from where it stopped, and one line says so.
#include <gtest/gtest.h>

#include <cstring>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "music/playlist/PlaylistManager.h"
#include "platform/sound/SdlSoundDevice.h"

using namespace music;

namespace {

// Pitch of the left channel over the first quarter second of loud sound in a 16-bit stereo
// recording; 0 when there is none.
double FirstLoudPitch(const std::vector<uint8_t>& bytes) {
    const size_t frames = bytes.size() / 4;
    auto left = [&](size_t frame) {
        int16_t sample = 0;
        memcpy(&sample, &bytes[frame * 4], 2);
        return sample;
    };
    size_t begin = 0;
    while (begin < frames && std::abs(left(begin)) < 1000) ++begin;
    // Past the converter's start.
    begin += 441;
    const size_t end = begin + 44100 / 4;
    if (end > frames) return 0;
    int rising = 0;
    for (size_t i = begin + 1; i < end; ++i) rising += left(i - 1) < 0 && left(i) >= 0;
    return rising * 4.0;
}

TEST(PulseRestartTest, MusicComesBackWhereItStoppedAfterTheServerRestarts) {
    musictest::PulseServer::Use(musictest::TempPath("runtime"));
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    std::unique_ptr<musictest::PulseServer> server = musictest::PulseServer::Start();
    if (!server) GTEST_SKIP() << "no PulseAudio server can run here";
    // A sweep from 200 to 2000 Hz over 30 s: its pitch tells where in the song a sound is.
    const std::string song = musictest::MakeMp3(30.0, 44100, 2, 128);
    testing::internal::CaptureStderr();
    std::string errors;
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(song + '\0' + '\0', device);
        frontEnd->player()->Playlist()->SetRepeatMode(kPlaylistMode_RepeatNone);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        ASSERT_TRUE(musictest::WaitUntil(musictest::PulseServer::SinkInputPlays));
        ASSERT_TRUE(musictest::WaitUntil([&] { return ui.LastElapsedSeconds() >= 3; }));
        server->Kill();
        const int stoppedAt = ui.LastElapsedSeconds();
        server = musictest::PulseServer::Start();
        ASSERT_TRUE(server);
        const std::string recorded = musictest::TempPath("after_restart.raw");
        musictest::ChildProcess recorder({"parec", "-d", "recorder.monitor", "--raw", "--format=s16le", "--rate=44100",
                                          "--channels=2"},
                                         recorded);
        EXPECT_TRUE(musictest::WaitUntil(musictest::PulseServer::SinkInputPlays)) << "the music did not come back";
        EXPECT_TRUE(musictest::WaitUntil([&] { return FirstLoudPitch(musictest::ReadFile(recorded)) > 0; }));
        recorder.Kill();
        // Where the song went on: within a couple of seconds of where it stopped.
        const double at = (FirstLoudPitch(musictest::ReadFile(recorded)) - 200) / 60;
        EXPECT_NEAR(at, stoppedAt, 2.5) << "stopped at " << stoppedAt << " s";
        EXPECT_EQ(ui.Count(kEvent_SongEnded), 0);
        delete frontEnd;
    }
    errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("music: sound device open again after "), std::string::npos) << errors;
}

}  // namespace
