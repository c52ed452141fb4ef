// The engine on a real PulseAudio server that the test starts, kills and starts again: the
// music comes back by itself, from where it stopped, and one line says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "music/playlist/PlaylistManager.h"
#include "platform/sound/SdlSoundDevice.h"

extern char** environ;

using namespace music;

namespace {

// A child process with its output sent to a file (or nowhere); killed and reaped at the end.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::string& output = "/dev/null") {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Kill(); }
    bool Started() const { return pid_ > 0; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char chunk[512];
        for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
        pclose(pipe);
    }
    return text;
}

bool ServerAnswers() { return Output("pactl info").find("Server Name") != std::string::npos; }
bool SinkInputPlays() { return !Output("pactl list short sink-inputs").empty(); }

std::unique_ptr<Child> StartServer() {
    auto server = std::make_unique<Child>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "-L",
                                 "module-null-sink sink_name=recorder rate=44100 channels=2", "-L",
                                 "module-native-protocol-unix"});
    if (!server->Started() || !musictest::WaitUntil(ServerAnswers, std::chrono::seconds(20))) return nullptr;
    return server;
}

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
    const std::string runtime = musictest::TempPath("runtime");
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    std::unique_ptr<Child> server = StartServer();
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
        ASSERT_TRUE(musictest::WaitUntil(SinkInputPlays));
        ASSERT_TRUE(musictest::WaitUntil([&] { return ui.LastElapsedSeconds() >= 3; }));
        server->Kill();
        const int stoppedAt = ui.LastElapsedSeconds();
        server = StartServer();
        ASSERT_TRUE(server);
        const std::string recorded = musictest::TempPath("after_restart.raw");
        Child recorder({"parec", "-d", "recorder.monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=2"},
                       recorded);
        EXPECT_TRUE(musictest::WaitUntil(SinkInputPlays)) << "the music did not come back";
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
    unsetenv("PULSE_SERVER");
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
