/*
 * Measures this process's own playing and an mpg123 child through one PulseAudio server, and
 * prints the two side by side. PrintPulseFigures points the environment at the server first, since
 * both SDL and the child take their settings from it. It then makes two passes: a short one in
 * which a recorder writes the sink's monitor to a file that is polled for the first loud sample,
 * and one over the whole song in which CPU time and context switches are counted. The players run
 * in turn and not together, so neither disturbs the other's figures.
 */
#include "PulseFigures.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "music/playlist/PlaylistManager.h"
#include "platform/sound/SdlSoundDevice.h"

extern char** environ;

namespace musicbench {

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds, user and system together, and context switches, voluntary and involuntary together.
// A negative cpu marks a run that failed.
struct Use {
    double cpu = 0;
    long switches = 0;
};

Use UseOf(const rusage& usage) {
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw + usage.ru_nivcsw};
}

// Covers all threads of this process since it began, so only the difference of two calls says
// anything about one run.
Use SelfUse() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return UseOf(usage);
}

// Seconds from `start` until the recording holds a loud sample; negative after 10 s.
double FirstSoundAfter(Clock::time_point start, const std::string& recording) {
    const bool heard = musictest::WaitUntil(
        [&] {
            // The file is read afresh on each poll because the recorder is still appending to it.
            // A trailing odd byte is left for a later poll: with 5 bytes the loop looks at offsets
            // 0 and 2 only.
            const std::vector<uint8_t> bytes = musictest::ReadFile(recording);
            for (size_t at = 0; at + 2 <= bytes.size(); at += 2) {
                int16_t sample = 0;
                memcpy(&sample, &bytes[at], 2);
                // The threshold, about 3% of full scale, keeps silence and faint noise from
                // counting as the start.
                if (sample > 1000 || sample < -1000) return true;
            }
            return false;
        },
        std::chrono::seconds(10));
    return heard ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
}

musictest::ChildProcess Recorder(const std::string& path) {
    return musictest::ChildProcess({"parec", "-d", "recorder.monitor", "--raw", "--format=s16le", "--rate=44100",
                                    "--channels=2", "--latency-msec=5"},
                                   path);
}

// The engine as the screen saver runs it, on SDL's PulseAudio driver, to the song's end.
class EngineRun {
public:
    explicit EngineRun(const std::string& song) {
        frontEnd_ = music::CreateMusicFrontEnd(song + '\0' + '\0', device_);
        // WaitForEnd relies on this: kEvent_PlaylistDone is awaited, and a list that repeats would
        // start over instead.
        frontEnd_->player()->Playlist()->SetRepeatMode(music::kPlaylistMode_RepeatNone);
        ui_.SetPlayer(frontEnd_->player());
        frontEnd_->player()->AddUserInterface(&ui_);
    }
    // The body runs before the members are destroyed, so the front end goes while the device and
    // the recorder it uses still exist.
    ~EngineRun() { delete frontEnd_; }
    bool WaitForEnd(double seconds) {
        // The song's length plus 20 s of grace: a 60 s song is given up after 80 s.
        return ui_.WaitFor(music::kEvent_PlaylistDone, 1, std::chrono::milliseconds(long(seconds * 1000) + 20000));
    }

private:
    platform::SdlSoundDevice device_;
    music::MusicFrontEnd* frontEnd_ = nullptr;
    musictest::UiRecorder ui_;
};

// mpg123 playing through the server; its use once it ended, or a negative CPU.
Use PeerPlays(const std::string& song, Clock::time_point* started = nullptr, const std::string& recording = "",
              double* firstSound = nullptr) {
    const char* argv[] = {"mpg123", "-q", "-o", "pulse", song.c_str(), nullptr};
    if (started) *started = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return {-1, 0};
    // Needs `started` as well, which is dereferenced here. A child that exits during this wait
    // keeps its usage until wait4 collects it.
    if (firstSound) *firstSound = FirstSoundAfter(*started, recording);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0};
    return UseOf(usage);
}

}  // namespace

bool PrintPulseFigures(const std::string& song, double seconds) {
    musictest::PulseServer::Use(musictest::TempPath("pulse-runtime"));
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    std::unique_ptr<musictest::PulseServer> server = musictest::PulseServer::Start();
    if (!server) {
        printf("through PulseAudio: no server can run here\n");
        return false;
    }
    // Start to first sound, each player on its own, read from the sink's monitor.
    double engineFirst = -1, peerFirst = -1;
    {
        const std::string recording = musictest::TempPath("first-engine.raw");
        musictest::ChildProcess recorder = Recorder(recording);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recorder's stream is up
        const Clock::time_point start = Clock::now();
        // The clock is already running, so building the device and front end counts, as launching
        // the process does for mpg123.
        EngineRun engine(song);
        engineFirst = FirstSoundAfter(start, recording);
    }
    {
        const std::string recording = musictest::TempPath("first-peer.raw");
        musictest::ChildProcess recorder = Recorder(recording);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Clock::time_point start;
        PeerPlays(song, &start, recording, &peerFirst);
    }
    // CPU and wake-ups of the whole song, one after the other in this run.
    const Use before = SelfUse();
    bool whole = false;
    {
        EngineRun engine(song);
        whole = engine.WaitForEnd(seconds);
    }
    // Taken after the engine is destroyed, so its teardown is included, as the exit is in the
    // child's usage.
    const Use after = SelfUse();
    const Use engine{after.cpu - before.cpu, after.switches - before.switches};
    const Use peer = PeerPlays(song);
    // Also keeps the divisions by peer.cpu below from meeting zero.
    if (!whole || peer.cpu <= 0) {
        printf("through PulseAudio: %s did not play the song\n", whole ? "mpg123 -o pulse" : "the engine");
        return false;
    }
    // CPU is scaled to milliseconds per second of audio: 0.3 s over a 60 s song prints as 5.00 ms.
    printf(
        "through PulseAudio, %.0f s: engine %.2f ms CPU and %.1f wake-ups per second of audio; "
        "mpg123 -o pulse %.2f ms and %.1f (engine %.2fx the CPU, %.2fx the wake-ups)\n",
        seconds, engine.cpu / seconds * 1000, engine.switches / seconds, peer.cpu / seconds * 1000,
        peer.switches / seconds, engine.cpu / peer.cpu,
        peer.switches ? static_cast<double>(engine.switches) / peer.switches : 0.0);
    printf("start to first sound through PulseAudio: engine %.3f s, mpg123 -o pulse %.3f s\n", engineFirst, peerFirst);
    return true;
}

}  // namespace musicbench
