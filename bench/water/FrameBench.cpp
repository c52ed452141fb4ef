// Whole frames at 1920 x 1080 on the software GL renderer, and the longest frame around
// picture changes to 12-megapixel JPEGs, as a ratio to the median frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderDevice.h"
#include "screensaver/loaders/LoadPicture.h"
#include "screensaver/loaders/TilePicture.h"
#include "screensaver/scene/LightState.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/scene/WaterScene.h"

namespace {

using namespace screensaver;
namespace render = platform::render;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;

struct Gl {
    std::unique_ptr<render::OffscreenContext> context;
    std::unique_ptr<render::RenderDevice> device;
    LightState light;

    Gl() {
        context = render::OffscreenContext::create(kWidth, kHeight);
        if (!context) return;
        context->makeCurrent();
        device = render::RenderDevice::create({kWidth, kHeight, kWidth, kHeight});
        light.updateLight(device.get(), 0);
    }
    void frame(WaterScene& scene, float dt) {
        device->beginScene();
        device->setVertexFormat(render::VertexFormat::PositionNormalDiffuseTex1);
        device->setZEnable(false);
        scene.updateAndDraw(dt);
        light.updateLight(device.get(), dt);
        device->endScene();
        device->finish();  // the software renderer works behind the calls: time it whole
        context->present();
    }
};

// A photo-sized picture with detail everywhere, written as JPEG by cjpeg.
std::string makeJpeg(const std::string& folder, const std::string& name, int w, int h, int seed) {
    const std::string ppm = folder + "/" + name + ".ppm", jpg = folder + "/" + name + ".jpg";
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    std::vector<char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<char>((x * (seed + 3) + y) / 7);
            row[3 * x + 1] = static_cast<char>((y * 5 + x * x / (w / 64 + 1)) / 9);
            row[3 * x + 2] = static_cast<char>(((x ^ y) * seed) & 0xFF);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    out.close();
    const std::string command = "cjpeg -quality 90 -outfile '" + jpg + "' '" + ppm + "'";
    return std::system(command.c_str()) == 0 ? jpg : std::string();
}

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "waterbench.XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

std::string playList(std::initializer_list<std::string> paths) {
    std::string block;
    for (const std::string& p : paths) block += p + '\0';
    return block + '\0';
}

void BM_Frame1080p(benchmark::State& state) {
    Gl gl;
    if (!gl.device) return state.SkipWithError("no GL context");
    Folder folder;
    const std::string picture = makeJpeg(folder.path, "screen", kWidth, kHeight, 5);
    WaterScene scene([](Picture&) { return false; });
    scene.init(playList({picture}), false, WaterSettings{1, 1, 26, 160});
    scene.restore(gl.device.get(), false);
    for (int i = 0; i < 30; ++i) gl.frame(scene, 1.0f / 60);  // ripples under way
    for (auto _ : state) gl.frame(scene, 1.0f / 60);
}
BENCHMARK(BM_Frame1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The work a change would cost if done on the render thread: decode, pad, tile, upload.
void BM_PictureChangeOnTheRenderThread(benchmark::State& state) {
    Gl gl;
    if (!gl.device) return state.SkipWithError("no GL context");
    Folder folder;
    const std::string photo = makeJpeg(folder.path, "photo", 4000, 3000, 7);
    for (auto _ : state) {
        PictureTiles slot;
        if (auto picture = loadPicture(photo)) slot.build(*gl.device, *picture, 16.0f / 9, photo);
        benchmark::DoNotOptimize(slot.empty());
    }
}
BENCHMARK(BM_PictureChangeOnTheRenderThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Frames around changes between two 12-megapixel photos, about 3 s apart (a real show
// changes every 37 s): each change's picture is prepared by the worker and uploaded a few
// tiles a frame beforehand.
void BM_LongestFrameAroundPictureChanges(benchmark::State& state) {
    Gl gl;
    if (!gl.device) return state.SkipWithError("no GL context");
    Folder folder;
    const std::string a = makeJpeg(folder.path, "a", 4000, 3000, 7), b = makeJpeg(folder.path, "b", 4000, 3000, 11);
    std::vector<double> frames;
    for (auto _ : state) {
        WaterScene scene([](Picture&) { return false; });
        scene.init(playList({a, b}), false, WaterSettings{1, 1, 26, 160});
        scene.restore(gl.device.get(), false);
        for (int i = 0; i < 30; ++i) gl.frame(scene, 1.0f / 60);
        for (int change = 0; change < 4; ++change)
            for (int i = 0; i < 240; ++i) {
                const auto start = Clock::now();
                if (i == 200) scene.changePicture();
                gl.frame(scene, 1.0f / 60);
                frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
    }
    if (std::getenv("WATER_BENCH_FRAMES") != nullptr)  // every frame, to see where the long ones fall
        for (size_t i = 0; i < frames.size(); ++i) std::fprintf(stderr, "frame %zu: %.2f ms\n", i, frames[i]);
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2], longest = sorted.back();
    state.counters["median_ms"] = median;
    state.counters["longest_ms"] = longest;
    state.counters["longest/median"] = longest / median;
}
BENCHMARK(BM_LongestFrameAroundPictureChanges)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Software rendering on two threads, the size of a CI machine, with no display needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
