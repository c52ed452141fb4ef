// CPU per second of audio of the whole engine as the screen saver runs it (CreateMusicFrontEnd
// on the SDL sound device, every engine thread and SDL's audio thread counted), beside the mpg123
// program decoding the same 320 kbit/s file to nothing, in one run. SDL's disk driver writes a
// stream at the pace of a sound card, checked to hold every sample of the song as libmpg123
// decodes it, in one unbroken run, before any figure counts. The list loops, so the engine
// decodes the song that follows ahead while one plays; a tenth of a second follows the measured
// song, so that read-ahead is counted but small, not a second pass of the song. The driver writes
// into a pipe that a child process counts, as mpg123 writes to /dev/null: a growing file would
// charge SDL's thread for the file system's page allocation, which is the bench's checking, not
// the engine's work. Then, as a floor, the same device plays a ring already full with no engine
// behind it for a few seconds: what SDL's thread and the pacing cost by themselves, so the
// engine's own share shows. A second floor is the decode path alone on one thread, paced as the
// engine's decoder is: a refill of the decode stage's buffer at a time, then a sleep until a card
// would have played it. mpg123 decodes without a pause, with its caches warm; a decoder that waits
// for a sound card starts each refill cold. So mpg123 is also timed as a player: writing raw PCM
// into a pipe that a child drains a period at a time at a card's pace. Last, both play through a
// private PulseAudio server (PulseFigures.h). Usage: music_cpu_bench [--seconds=30]
// [--pulse-only=1] (only the PulseAudio figures)
// Exit status 1 when the song was not played whole or the engine needs more than 1.5x mpg123.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "DecodePath.h"
#include "PulseFigures.h"
#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/core/Semaphore.h"
#include "music/decode/MpegDecodeStage.h"
#include "music/output/SoundCardOutput.h"
#include "music/player/Player.h"
#include "platform/sound/SdlSoundDevice.h"

extern char** environ;

using namespace music;

namespace {

constexpr double kMostRatio = 1.5;
constexpr double kFloorSeconds = 10;
// The decode stage's block buffer by default, and the share of it a refill decodes.
constexpr uint32_t kStageBufferBytes = MpegDecodeStage::kDefaultOutputKiB * 1024;
constexpr double kRefillShare = 1 - SoundCardOutput::kDecoderRefillPercent / 100.0;

double Argument(int argc, char** argv, const char* name, double fallback) {
    const size_t length = strlen(name);
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return atof(argv[i] + length + 1);
    return fallback;
}

double CpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ProcessSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// Unlike the thread's rusage, this clock counts the slice the thread is running in.
double ThisThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of `mpg123 -q -w /dev/null song`, -1 when it did not run cleanly.
double PeerCpuSeconds(const std::string& song) {
    const char* argv[] = {"mpg123", "-q", "-w", "/dev/null", song.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return CpuSeconds(usage);
}

// A child process that reads its input to the end; it writes the byte count to the pipe it
// returns the reading end of. The child only opens, reads, writes and sleeps, which is safe
// after a fork from a process with threads.
struct Counter {
    pid_t pid = -1;
    int result = -1;
};

// What the child read: the byte count, and whether the reference's samples were among them, in
// one unbroken run (always when there was none to look for).
struct Count {
    uint64_t bytes = 0;
    uint8_t whole = 0;
};

// Whether `played` (16-bit samples) holds every sample of `reference` in one run, wherever
// it starts: as the engine trims a song, libmpg123 does.
bool HoldsWhole(const std::vector<uint8_t>& played, const std::vector<int16_t>& reference) {
    const int16_t* samples = reinterpret_cast<const int16_t*>(played.data());
    const size_t count = played.size() / 2;
    size_t loud = 0;
    while (loud < reference.size() && std::abs(reference[loud]) < 1000) ++loud;
    if (loud + 256 > reference.size()) return false;
    for (size_t at = loud; at + reference.size() - loud <= count; ++at)
        if (samples[at] == reference[loud] && memcmp(samples + at, &reference[loud], 256 * 2) == 0)
            return memcmp(samples + at - loud, reference.data(), reference.size() * 2) == 0;
    return false;
}

// In the child: the bytes read from `in` to its end, at most a period (64 KiB, what the SDL device
// takes at once) each period at `bytesPerSecond`, as a sound card takes them; as fast as they come
// when bytesPerSecond is 0. They are kept in `kept` when it is given.
uint64_t ReadToEnd(int in, uint32_t bytesPerSecond, std::vector<uint8_t>* kept = nullptr) {
    static char period[1 << 16];
    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    for (uint32_t filled = 0;;) {
        const ssize_t got = read(in, period + filled, sizeof period - filled);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        total += static_cast<uint64_t>(got);
        if (kept) kept->insert(kept->end(), period + filled, period + filled + static_cast<size_t>(got));
        filled += static_cast<uint32_t>(got);
        if (filled < sizeof period && bytesPerSecond) continue;
        filled = 0;
        if (bytesPerSecond)
            std::this_thread::sleep_until(start + std::chrono::microseconds(total * 1000000 / bytesPerSecond));
    }
    return total;
}

// Forks the counting child: it opens its input with `openInput` (negative: failed), closes
// `parentOnly` (an end the child must not hold), reads to the end and, given a reference, looks
// for its samples in what it read.
Counter ForkCounter(const std::function<int()>& openInput, int parentOnly, uint32_t bytesPerSecond,
                    const std::vector<int16_t>* reference = nullptr) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(ends[0]);
        if (parentOnly >= 0) close(parentOnly);
        const int in = openInput();
        std::vector<uint8_t> kept;
        Count count;
        count.bytes = in >= 0 ? ReadToEnd(in, bytesPerSecond, reference ? &kept : nullptr) : 0;
        count.whole = !reference || HoldsWhole(kept, *reference);
        const bool written = write(ends[1], &count, sizeof count) == static_cast<ssize_t>(sizeof count);
        _exit(in >= 0 && written ? 0 : 1);
    }
    close(ends[1]);
    return {pid, ends[0]};
}

// What the child read once its input ended; nothing when it failed.
Count CountOf(const Counter& counter) {
    Count count;
    if (counter.result < 0 || read(counter.result, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
        count = Count{};
    close(counter.result);
    int status = 0;
    waitpid(counter.pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? count : Count{};
}

// CPU seconds per second of audio of `mpg123 -q -s` decoding the song's first `seconds` into a
// pipe that a child drains at a sound card's pace: mpg123 as a player, waiting on its card as
// the engine does. Negative when it did not run cleanly or wrote less.
double PacedPeerCpu(const std::string& song, double seconds, double& wakeUps) {
    const std::string frames = std::to_string(static_cast<long>(seconds * 44100 / 1152));
    const char* argv[] = {"mpg123", "-q", "-s", "-n", frames.c_str(), song.c_str(), nullptr};
    int audio[2];
    if (pipe(audio) != 0) return -1;
    const int readEnd = audio[0];
    const Counter drain = ForkCounter([readEnd] { return readEnd; }, audio[1], 44100 * 4);
    close(audio[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, audio[1], STDOUT_FILENO);
    pid_t pid = 0;
    const bool spawned = drain.pid > 0 &&
                         posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(audio[1]);
    int status = 0;
    rusage usage{};
    const bool clean = spawned && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0;
    const uint64_t played = drain.pid > 0 ? CountOf(drain).bytes : 0;
    const double audioSeconds = static_cast<double>(played) / (44100 * 4);
    wakeUps = static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw) / audioSeconds;
    return clean && audioSeconds >= seconds - 0.1 ? CpuSeconds(usage) / audioSeconds : -1;
}

Counter CountBytesOf(const std::string& fifo, const std::vector<int16_t>* reference) {
    return ForkCounter([fifo] { return open(fifo.c_str(), O_RDONLY); }, -1, 0, reference);
}

// What the child read, once the writer has closed the pipe; nothing when it failed.
Count CountedBytes(const Counter& counter, const std::string& fifo) {
    // A device that never opened the pipe leaves the child waiting for a writer: be one.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    return CountOf(counter);
}

// Makes a named pipe in a fresh folder of `base` with a child counting what is written to it
// (and looking for the reference's samples in it); the pipe's path, or empty.
std::string CountedPipe(const std::filesystem::path& base, Counter& counter,
                        const std::vector<int16_t>* reference = nullptr) {
    std::string folder = (base / "music-cpu-bench.XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    const std::string path = folder + "/played";
    counter = mkfifo(path.c_str(), 0600) == 0 ? CountBytesOf(path, reference) : Counter{};
    return counter.pid < 0 ? std::string() : path;
}

void RemovePipe(const std::string& path) {
    std::error_code removeError;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), removeError);
}

// CPU seconds per second of audio of the SDL device alone, playing one looping ring for
// `seconds`; negative when it did not play them all.
double DeviceFloor(const std::filesystem::path& base, double seconds) {
    Counter counter;
    const std::string pipe = CountedPipe(base, counter);
    if (pipe.empty()) return -1;
    musictest::RecordDiskAudioTo(pipe);
    const platform::PcmFormat format{2, 44100, 16};
    // From the start of playing to its stop: opening and closing the device are counted once
    // in the engine's figure, not per second.
    double spent = 0, due = 0;
    {
        platform::SdlSoundDevice device;
        std::string error;
        std::unique_ptr<platform::SoundBuffer> ring;
        if (device.open(format, error)) ring = device.createBuffer(format, 4 * device.periodBytes(format));
        // The pacing hands out a period at a time, the first at once: all but one is due.
        due = seconds * format.bytesPerSecond() - (ring ? device.periodBytes(format) : 0);
        const double before = ProcessCpuSeconds();
        if (ring && ring->play() == platform::SoundStatus::Ok) {
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
            ring->stop();
        }
        spent = ProcessCpuSeconds() - before;
    }
    const uint64_t played = CountedBytes(counter, pipe).bytes;
    RemovePipe(pipe);
    return due > 0 && static_cast<double>(played) >= due ? spent / seconds : -1;
}

// CPU seconds per second of audio of the decode path alone for the song's first `seconds`,
// a refill at a time at a sound card's pace; negative when the song holds fewer.
double PacedDecodeFloor(const std::string& song, double seconds) {
    const std::vector<uint8_t> file = musictest::ReadFile(song);
    std::vector<uint8_t> buffer(kStageBufferBytes + musicbench::kBlockBytes);
    const uint64_t refillSamples = static_cast<uint64_t>(kStageBufferBytes * kRefillShare / 4);
    const uint64_t lastSample = static_cast<uint64_t>(seconds * 44100);
    uint64_t refillEnd = refillSamples;
    uint32_t offset = 0;
    const auto start = std::chrono::steady_clock::now();
    const double before = ThisThreadCpuSeconds();
    const uint64_t decoded = musicbench::DecodeEachFrame(file, [&](uint64_t samples) -> uint8_t* {
        if (samples >= lastSample) return nullptr;
        if (samples >= refillEnd) {
            // The card plays what is decoded before the next refill.
            std::this_thread::sleep_until(start + std::chrono::duration<double>(samples / 44100.0));
            refillEnd = samples + refillSamples;
        }
        uint8_t* block = buffer.data() + offset;
        offset = offset + musicbench::kBlockBytes >= kStageBufferBytes ? 0 : offset + musicbench::kBlockBytes;
        return block;
    });
    const double spent = ThisThreadCpuSeconds() - before;
    return decoded >= lastSample ? spent / seconds : -1;
}

// CPU seconds so far of each living thread of the process, and how often it was put on a
// processor (about once per wake-up), summed by thread name.
struct ThreadUse {
    double cpu = 0;
    uint64_t runs = 0;
};
std::map<std::string, ThreadUse> ThreadUses() {
    std::map<std::string, ThreadUse> byName;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        uint64_t runNs = 0, waitNs = 0, runs = 0;
        std::ifstream(task.path() / "comm") >> name;
        std::ifstream(task.path() / "schedstat") >> runNs >> waitNs >> runs;
        byName[name].cpu += runNs / 1e9;
        byName[name].runs += runs;
    }
    return byName;
}

// Listens as the screen saver's front end does, without waking anyone but for the song's end.
class SongEndWatch : public UserInterface {
public:
    explicit SongEndWatch(EventReceiver* player) : player_(player) {}
    int32_t AcceptEvent(const Event& event) override {
        if (event.Type() == kEvent_SongEnded) ended_.Post();
        if (event.Type() == kEvent_ErrorText) ++errors_;
        if (event.Type() == kEvent_QuitRequest) player_->AcceptEvent(std::make_unique<Event>(kEvent_QuitAck));
        return 0;
    }
    bool WaitForEnd(std::chrono::milliseconds timeout) { return ended_.TimedWait(timeout); }
    int Errors() const { return errors_; }

private:
    EventReceiver* player_;
    Semaphore ended_{0};
    std::atomic<int> errors_{0};
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = Argument(argc, argv, "--seconds", 30);
    if (Argument(argc, argv, "--pulse-only", 0) != 0)
        return musicbench::PrintPulseFigures(musictest::MakeMp3(seconds, 44100, 2, 320), seconds) ? 0 : 1;
    const std::string song = musictest::MakeMp3(seconds, 44100, 2, 320);
    const std::string follower = musictest::MakeMp3(0.1, 44100, 2, 320);
    // What the device played is counted, to check the whole song went out before any figure counts.
    // On the memory file system where there is one: a disk's would journal every write's time.
    std::error_code noMemoryFs;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", noMemoryFs) ? "/dev/shm" : std::filesystem::temp_directory_path();
    // Every sample of the song as libmpg123 decodes it is looked for in what the device played.
    int rate = 0, channels = 0;
    const std::vector<int16_t> reference = musictest::DecodeWithLibrary(song, rate, channels);
    Counter counter;
    const std::string recording = CountedPipe(base, counter, &reference);
    if (recording.empty()) {
        printf("cannot make the recording pipe\n");
        return 1;
    }
    musictest::RecordDiskAudioTo(recording);

    const double peer = PeerCpuSeconds(song);
    double pacedPeerWakeUps = 0;
    const double pacedPeer = PacedPeerCpu(song, std::min(seconds, kFloorSeconds), pacedPeerWakeUps);
    const long switchesBefore = ProcessSwitches();
    const double before = ProcessCpuSeconds();
    const std::map<std::string, ThreadUse> threadsBefore = ThreadUses();
    const auto start = std::chrono::steady_clock::now();
    bool whole = false;
    int errors = 0;
    double livingSpent = 0, endedSpent = 0;
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(song + '\0' + follower + '\0' + '\0', device);
        SongEndWatch watch(frontEnd->player());
        frontEnd->player()->AddUserInterface(&watch);
        whole = watch.WaitForEnd(std::chrono::milliseconds(static_cast<long>(seconds * 2000 + 30000)));
        errors = watch.Errors();
        // Before the engine's threads end. The measured song's input and decoder threads ended
        // at the join: what they spent is the process's CPU that no living thread accounts for.
        livingSpent = 0;
        for (const auto& [name, use] : ThreadUses()) {
            const auto earlier = threadsBefore.find(name);
            const ThreadUse was = earlier == threadsBefore.end() ? ThreadUse{} : earlier->second;
            const double spent = use.cpu - was.cpu;
            livingSpent += spent;
            printf("  thread %-15s %.2f ms CPU per second of audio, %.1f runs a second\n", name.c_str(),
                   spent / seconds * 1000, (use.runs - was.runs) / seconds);
        }
        endedSpent = ProcessCpuSeconds() - before - livingSpent;
        delete frontEnd;
    }
    const double engine = ProcessCpuSeconds() - before;
    const double engineWakeUps = static_cast<double>(ProcessSwitches() - switchesBefore) / seconds;
    printf("  threads ended     %.2f ms CPU per second of audio (the played song's input and decoder)\n",
           endedSpent / seconds * 1000);
    printf("  at the teardown   %.2f ms CPU per second of audio\n",
           (engine - livingSpent - endedSpent) / seconds * 1000);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The device plays at a sound card's pace: the song's end comes after its length, not before,
    // and every sample of it reached the device (16-bit stereo; the list loops, so more may follow).
    // The device closed the pipe with the front end: the count is whole.
    const Count played = CountedBytes(counter, recording);
    RemovePipe(recording);
    const double songBytes = seconds * 44100 * 4;
    whole = whole && errors == 0 && wall >= seconds && static_cast<double>(played.bytes) >= songBytes && played.whole;
    printf("played: %.0f of the song's %.0f bytes; every sample of the song, in one run: %s\n",
           static_cast<double>(played.bytes), songBytes, played.whole ? "yes" : "no");

    printf("song: %.0f s at 320 kbit/s, 44.1 kHz stereo; played to its end: %s (%.1f s wall)\n", seconds,
           whole ? "yes" : "no", wall);
    if (peer <= 0) {
        printf("mpg123 did not run\n");
        return 1;
    }
    const double ratio = engine / peer;
    const double floor = DeviceFloor(base, std::min(seconds, kFloorSeconds));
    const double pacedDecode = PacedDecodeFloor(song, std::min(seconds, kFloorSeconds));
    printf("engine, all threads:    %.2f ms CPU per second of audio\n", engine / seconds * 1000);
    if (floor >= 0)
        printf("  the device alone:     %.2f ms CPU per second of audio (a full ring, no engine)\n", floor * 1000);
    else
        printf("  the device alone did not play its ring whole\n");
    if (pacedDecode >= 0)
        printf(
            "  paced decoding alone: %.2f ms CPU per second of audio (the decode path on one thread, "
            "a refill at a time at a card's pace)\n",
            pacedDecode * 1000);
    else
        printf("  paced decoding alone did not decode its seconds\n");
    printf("mpg123 -q -w /dev/null: %.2f ms CPU per second of audio\n", peer / seconds * 1000);
    if (pacedPeer >= 0)
        printf(
            "  mpg123 -s at a card's pace: %.2f ms CPU and %.1f wake-ups per second of audio (engine %.1f wake-ups; "
            "%.2fx the CPU, %.2fx the wake-ups)\n",
            pacedPeer * 1000, pacedPeerWakeUps, engineWakeUps, engine / seconds / pacedPeer,
            pacedPeerWakeUps > 0 ? engineWakeUps / pacedPeerWakeUps : 0.0);
    else
        printf("  mpg123 -s at a card's pace did not run\n");
    if (floor >= 0 && pacedDecode >= 0)
        printf("the two floors together: %.2f ms CPU per second of audio, %.2fx mpg123\n", (floor + pacedDecode) * 1000,
               (floor + pacedDecode) * seconds / peer);
    printf("ratio: %.2fx (at most %.1fx)\n", ratio, kMostRatio);
    musicbench::PrintPulseFigures(musictest::MakeMp3(std::min(seconds, kFloorSeconds), 44100, 2, 320),
                                  std::min(seconds, kFloorSeconds));
    return whole && ratio <= kMostRatio ? 0 : 1;
}
