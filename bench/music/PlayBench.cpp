// A long play through the clocked sound device (which consumes the buffer at the real byte rate,
// by the steady clock) while a load generator keeps every core busy; reports whether the output
// buffer ever ran dry (state 3). Usage:
//   music_play_bench [--seconds=600] [--load=THREADS] [--speed=1] [--priority=5]
// --speed runs the device's clock faster than real time (a harder test: the buffer then holds
// less real time); --priority is the DecoderThreadPriority level of the decoder and output.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "MusicTestSupport.h"
#include "music/decode/MpegDecodeStage.h"
#include "music/input/LocalFileInput.h"
#include "music/output/SoundCardOutput.h"
#include "platform/sound/ClockedSoundDevice.h"

using namespace music;

namespace {

double Argument(int argc, char** argv, const char* name, double fallback) {
    const size_t length = strlen(name);
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return atof(argv[i] + length + 1);
    return fallback;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = Argument(argc, argv, "--seconds", 600);
    const int load = static_cast<int>(Argument(argc, argv, "--load", std::thread::hardware_concurrency()));
    const double speed = Argument(argc, argv, "--speed", 1);
    const int priority = static_cast<int>(Argument(argc, argv, "--priority", 5));

    printf("making a %.0f s 320 kbit/s stereo MP3...\n", seconds);
    fflush(stdout);
    const std::string song = musictest::MakeMp3(seconds, 44100, 2, 320);

    musictest::EventRecorder events;
    musictest::TestContext test(&events);
    test.context.prefs->SetPrefInt32("DecoderThreadPriority", priority);
    platform::ClockedSoundDevice device(platform::ClockedSoundDevice::Clock::RealTime, speed);
    test.context.soundDevice = &device;

    std::atomic<bool> loadRunning{true};
    std::vector<std::thread> loaders;
    for (int i = 0; i < load; ++i)
        loaders.emplace_back([&] {
            volatile uint64_t spin = 0;
            while (loadRunning.load(std::memory_order_relaxed)) spin = spin + 1;
        });

    auto output = std::make_unique<SoundCardOutput>(&test.context);
    auto input = std::make_unique<LocalFileInput>(&test.context);
    auto decode = std::make_unique<MpegDecodeStage>(&test.context);
    decode->SetInputStage(input.get());
    decode->SetOutputStage(output.get());
    output->SetInputStage(std::move(input));
    output->SetDecodeStage(std::move(decode));
    if (output->SetTo(song)) {
        fprintf(stderr, "cannot open %s\n", song.c_str());
        return 1;
    }
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    output->Resume();
    const bool ended = events.WaitFor(kEvent_SongEnded, 1,
                                      std::chrono::milliseconds(static_cast<long>(seconds / speed * 1000 * 2 + 60000)));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint32_t underruns = output->Underruns();
    const uint64_t played = output->PlayedBytes();
    output.reset();
    loadRunning = false;
    for (std::thread& loader : loaders) loader.join();
    const double cpu = ProcessCpuSeconds() - cpuBefore;

    printf("song %.0f s, device clock x%.2f, %d load threads on %u cores, priority level %d\n", seconds, speed, load,
           std::thread::hardware_concurrency(), priority);
    printf("played %.1f s of audio in %.1f s; song ended: %s; errors: %d\n", played / 176400.0, wall,
           ended ? "yes" : "no", events.Count(kEvent_ErrorStop));
    printf("underruns (buffer state 3 entered): %u\n", underruns);
    printf("process CPU incl. load: %.1f s\n", cpu);
    return ended && underruns == 0 ? 0 : 1;
}
