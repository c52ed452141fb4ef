// Decoding cost of a 320 kbit/s stereo MP3 (made at start with sox and lame): the decode path of
// the engine (header check and one frame per block through libmpg123), in CPU seconds per second
// of audio, printed beside `mpg123 -t` (decoding without output) on the same file in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

#include "DecodePath.h"
#include "MusicTestSupport.h"

extern char** environ;

namespace {

constexpr double kSongSeconds = 60.0;

const std::string& Song() {
    static const std::string path = musictest::MakeMp3(kSongSeconds, 44100, 2, 320);
    return path;
}

void BM_DecodeStage320k(benchmark::State& state) {
    const std::vector<uint8_t> file = musictest::ReadFile(Song());
    std::vector<uint8_t> block(musicbench::kBlockBytes);
    uint64_t samples = 0;
    for (auto _ : state) samples = musicbench::DecodeEachFrame(file, [&](uint64_t) { return block.data(); });
    state.counters["audio_s"] = static_cast<double>(samples) / 44100.0;
    state.SetLabel("one frame per block, gapless off");
}
BENCHMARK(BM_DecodeStage320k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per second of audio for `mpg123 -t`, or a negative number without the program.
double PeerCostPerSecond() {
    const std::string song = Song();
    char* argv[] = {const_cast<char*>("mpg123"), const_cast<char*>("-q"), const_cast<char*>("-t"),
                    const_cast<char*>(song.c_str()), nullptr};
    const double before = ChildCpuSeconds();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mpg123", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return (ChildCpuSeconds() - before) / kSongSeconds;
}

double OurCostPerSecond() {
    const std::vector<uint8_t> file = musictest::ReadFile(Song());
    std::vector<uint8_t> block(musicbench::kBlockBytes);
    rusage start{}, end{};
    getrusage(RUSAGE_THREAD, &start);
    const uint64_t samples = musicbench::DecodeEachFrame(file, [&](uint64_t) { return block.data(); });
    getrusage(RUSAGE_THREAD, &end);
    auto seconds = [](const rusage& u) {
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    return (seconds(end) - seconds(start)) / (static_cast<double>(samples) / 44100.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = OurCostPerSecond();
    const double peer = PeerCostPerSecond();
    printf("\n320 kbit/s stereo, %.0f s of audio: CPU seconds per second of audio\n", kSongSeconds);
    printf("  engine decode path : %.5f (%.3f%% of one core)\n", ours, ours * 100);
    if (peer >= 0)
        printf("  mpg123 -t          : %.5f (%.3f%% of one core)\n", peer, peer * 100);
    else
        printf("  mpg123 -t          : not installed\n");
    return 0;
}
