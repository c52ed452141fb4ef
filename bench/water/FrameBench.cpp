// Whole frames at 1920 x 1080 on the software GL renderer and on the CPU device, each beside
// its own floor (the picture drawn once as one full-screen textured quad), and the longest
// frame around picture changes to 12-megapixel JPEGs, as a ratio to the median frame. Frames
// are drawn with the saver's own device state and frame function, and the frame benchmark
// first checks that they cover the whole screen. Their CPU figure is the whole process's,
// the rasteriser's threads included, which a busy machine stretches less than wall time.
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
#include "platform/render/soft/SoftRenderDevice.h"
#include "screensaver/loaders/LoadPicture.h"
#include "screensaver/loaders/TilePicture.h"
#include "screensaver/scene/LightState.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/scene/SceneDevice.h"
#include "screensaver/scene/WaterScene.h"
#include "screensaver/water/WaterSurface.h"
#include "source/configwater.h"
#include "coms/random/random.h"

namespace {

using namespace screensaver;
namespace render = platform::render;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;

// Argument "cpu": 0 the GL device on llvmpipe, 1 the CPU device (into its own buffer).
struct Gl {
    std::unique_ptr<render::OffscreenContext> context;
    std::unique_ptr<render::RenderDevice> device;
    LightState light;

    explicit Gl(bool cpu = false) {
        const render::DeviceSize size{kWidth, kHeight, kWidth, kHeight};
        if (cpu) {
            device = render::SoftRenderDevice::create(size);
        } else {
            context = render::OffscreenContext::create(kWidth, kHeight);
            if (!context) return;
            context->makeCurrent();
            device = render::RenderDevice::create(size);
        }
        if (device) prepareSceneDevice(*device, light);
    }
    void frame(WaterScene& scene, float dt) {
        drawSceneFrame(*device, &scene, light, dt);
        present();
    }
    // The first pictures load on the show's worker: frames until they are on the device.
    void untilPicturesArrive(WaterScene& scene) {
        for (int i = 0; i < 6000 && !scene.nextPictureReady(); ++i) frame(scene, 0);
    }
    void present() {
        device->finish();  // both renderers work behind the calls: time them whole
        if (context) context->present();
    }
    // The share of the screen's pixels, less a rim of `rim` pixels, that the frame drew: not
    // black, which the pictures here never are.
    double coveredShare(int rim = 0) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (render::failed(device->readBack(rgba, w, h))) return 0;
        size_t covered = 0;
        for (int y = rim; y < h - rim; ++y)
            for (int x = rim; x < w - rim; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                covered += (p[0] | p[1] | p[2]) != 0;
            }
        return static_cast<double>(covered) / (static_cast<double>(w - 2 * rim) * (h - 2 * rim));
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
            // Never dark, so a pixel left black is one the frame did not draw.
            row[3 * x] = static_cast<char>(64 | (x * (seed + 3) + y) / 7);
            row[3 * x + 1] = static_cast<char>(64 | (y * 5 + x * x / (w / 64 + 1)) / 9);
            row[3 * x + 2] = static_cast<char>(64 | (((x ^ y) * seed) & 0xFF));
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

// The water settings a user starts with, or with the finest grid they can choose (argument
// "grid" 0 or 1).
WaterSettings frameSettings(bool finest) {
    WaterSettings settings = waterSettingsOf(source::configwater{});
    if (finest) settings.waterSize = source::configwater::kLargestWaterSize;
    return settings;
}

// Waves at the border uncover a black rim of up to two grid cells: in pixels, on a grid of
// `waterSize` cells across the screen.
int waveRim(const WaterSettings& settings) { return 2 * kWidth / settings.waterSize; }

// Argument "wipe" 1: during the first wipe, its front spreading from the first drops; 0: once
// it has finished, as most of a show's frames are. The same drops fall in every run.
void BM_Frame1080p(benchmark::State& state) {
    Gl gl(state.range(1) != 0);
    if (!gl.device) return state.SkipWithError("no device");
    Folder folder;
    const std::string picture = makeJpeg(folder.path, "screen", kWidth, kHeight, 5);
    WaterScene scene([](Picture&) { return false; });
    const WaterSettings settings = frameSettings(state.range(2) != 0);
    scene.init(playList({picture}), false, settings);
    coms::seedRandom(1);  // after the scene's own seeding, from the clock
    scene.restore(gl.device.get(), false);
    gl.untilPicturesArrive(scene);
    for (int i = 0; i < 30; ++i) gl.frame(scene, 1.0f / 60);  // ripples under way
    if (state.range(0) == 0) {
        // Frames of the longest step the water clock allows, until the wipe is over.
        int frames = 0;
        while (scene.surface()->uniformWipeAlpha() < 0 && frames < 5000) gl.frame(scene, 0.1f), ++frames;
        if (scene.surface()->uniformWipeAlpha() < 0) return state.SkipWithError("the wipe does not finish");
        state.counters["frames_to_wipe_end"] = frames;
    } else if (scene.surface()->uniformWipeAlpha() >= 0) {
        return state.SkipWithError("no wipe under way");
    }
    state.counters["covered"] = gl.coveredShare();
    if (gl.coveredShare(waveRim(settings)) < 1) return state.SkipWithError("the frame does not cover the screen");
    for (auto _ : state) gl.frame(scene, 1.0f / 60);
    // A wipe that ended or began part way would mix the two cases in one figure.
    if (state.range(0) == 0) {
        if (scene.surface()->uniformWipeAlpha() < 0) state.SkipWithError("the next wipe began while it was timed");
        return;
    }
    if (scene.surface()->uniformWipeAlpha() >= 0) return state.SkipWithError("the wipe ended while it was timed");
    double untimed = 0;
    while (scene.surface()->uniformWipeAlpha() < 0 && untimed < 5000) gl.frame(scene, 1.0f / 60), ++untimed;
    const double timed = static_cast<double>(state.iterations());
    state.counters["wipe_share_timed"] = timed / (timed + untimed);
}
// Both devices, in milliseconds of wall time and of the whole process's CPU.
void onBothDevices(benchmark::internal::Benchmark* frames) {
    frames->ArgNames({"wipe", "cpu", "grid"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(BM_Frame1080p)->Apply(onBothDevices)->ArgsProduct({{0}, {0, 1}, {0, 1}})->MinTime(3.0);
// A wipe's frames cost more as its front spreads and less once it covers most of the screen:
// every device times the same frames, nearly the whole wipe (with these drops it lasts 1,363
// frames on the finest grid, 1,077 on the default one).
BENCHMARK(BM_Frame1080p)->Apply(onBothDevices)->ArgsProduct({{1}, {0, 1}, {0}})->Iterations(1020);
BENCHMARK(BM_Frame1080p)->Apply(onBothDevices)->ArgsProduct({{1}, {0, 1}, {1}})->Iterations(1300);

// The floor: the same kind of picture as one 1920 x 1080 texture on two triangles that fill
// the screen, unlit, unblended, in clip space.
void BM_FullScreenQuadFloor(benchmark::State& state) {
    Gl gl(state.range(0) != 0);
    if (!gl.device) return state.SkipWithError("no device");
    Folder folder;
    const auto picture = loadPicture(makeJpeg(folder.path, "screen", kWidth, kHeight, 5));
    if (!picture) return state.SkipWithError("no picture");
    std::vector<uint32_t> texels(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | uint32_t{picture->rgb[3 * i]} << 16 | uint32_t{picture->rgb[3 * i + 1]} << 8 |
                    picture->rgb[3 * i + 2];
    const auto texture = gl.device->createTexture(kWidth, kHeight);
    if (!texture || render::failed(texture->upload(texels.data()))) return state.SkipWithError("no texture");
    render::RenderDevice& d = *gl.device;
    for (auto type : {render::TransformType::World, render::TransformType::View, render::TransformType::Projection})
        d.setTransform(type, platform::maths::identity());
    d.setLighting(false);
    d.setCullMode(render::Cull::None);
    d.setZEnable(false);
    d.setAlphaBlend(false);
    d.setVertexFormat(render::VertexFormat::PositionNormalDiffuseTex1);
    d.setColorOp(0, render::TextureOp::SelectArg1, render::TextureArg::Texture, render::TextureArg::Current);
    d.setAlphaOp(0, render::TextureOp::SelectArg1, render::TextureArg::Texture, render::TextureArg::Current);
    d.setTexture(0, texture.get());
    d.setAddress(0, render::TextureAddress::Clamp, render::TextureAddress::Clamp);
    // Less the half pixel the device shifts by, so the quad's edges are the screen's.
    const float l = -1 - 1.0f / kWidth, r = 1 - 1.0f / kWidth, t = 1 + 1.0f / kHeight, b = -1 + 1.0f / kHeight;
    const render::Vertex quad[4] = {{l, t, 0.5f, 0, 0, 1, ~0u, 0, 0},
                                    {r, t, 0.5f, 0, 0, 1, ~0u, 1, 0},
                                    {l, b, 0.5f, 0, 0, 1, ~0u, 0, 1},
                                    {r, b, 0.5f, 0, 0, 1, ~0u, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const auto draw = [&] {
        d.beginScene();
        d.clear(0xFF000000);
        d.drawIndexedTriangleList(quad, 4, indices, 2);
        d.endScene();
        gl.present();
    };
    draw();
    const double covered = gl.coveredShare();
    state.counters["covered"] = covered;
    if (covered < 1) return state.SkipWithError("the quad does not cover the screen");
    for (auto _ : state) draw();
}
BENCHMARK(BM_FullScreenQuadFloor)
    ->ArgName("cpu")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(3.0);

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
// tiles a frame beforehand. The first frames are checked to draw the whole picture, and each
// change to find its picture ready. Argument "cpu" as for the frames; on the finest grid,
// where a frame costs most.
void BM_LongestFrameAroundPictureChanges(benchmark::State& state) {
    Gl gl(state.range(0) != 0);
    if (!gl.device) return state.SkipWithError("no render device");
    Folder folder;
    const std::string a = makeJpeg(folder.path, "a", 4000, 3000, 7), b = makeJpeg(folder.path, "b", 4000, 3000, 11);
    std::vector<double> frames;
    for (auto _ : state) {
        WaterScene scene([](Picture&) { return false; });
        const WaterSettings settings = frameSettings(true);
        scene.init(playList({a, b}), false, settings);
        scene.restore(gl.device.get(), false);
        gl.untilPicturesArrive(scene);
        for (int i = 0; i < 30; ++i) gl.frame(scene, 1.0f / 60);
        // The 4:3 photos fill the screen's height, with black bars at its sides.
        const int rim = waveRim(settings);
        const double pictureShare = kHeight * 4.0 / 3 / (kWidth - 2 * rim);
        state.counters["covered"] = gl.coveredShare(rim);
        if (state.counters["covered"] < pictureShare - 0.002)
            return state.SkipWithError("the frame does not cover the picture's part of the screen");
        for (int change = 0; change < 4; ++change)
            for (int i = 0; i < 240; ++i) {
                // A change whose picture is not uploaded yet would time a different case.
                if (i == 200 && !scene.nextPictureReady())
                    return state.SkipWithError("a change came before its picture was ready");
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
    // The frames right at the changes (ten either side), apart from the whole run, which
    // on a shared machine also catches other processes' interruptions.
    double atChanges = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (const size_t inSegment = i % 240; inSegment + 10 >= 200 && inSegment <= 210)
            atChanges = std::max(atChanges, frames[i]);
    state.counters["median_ms"] = median;
    state.counters["longest_ms"] = longest;
    state.counters["longest/median"] = longest / median;
    state.counters["at_changes/median"] = atChanges / median;
}
BENCHMARK(BM_LongestFrameAroundPictureChanges)
    ->ArgName("cpu")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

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
