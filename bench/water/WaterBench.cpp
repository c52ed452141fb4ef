// The CPU side of a frame at the largest water size on a 16:9 screen: one water step, and
// the meshes and per-vertex lighting of both picture passes.
#include <benchmark/benchmark.h>

#include <vector>

#include "coms/random/random.h"
#include "platform/render/FixedFunctionLighting.h"
#include "screensaver/water/TileLayout.h"
#include "screensaver/water/TileMesh.h"
#include "screensaver/water/WaterSurface.h"

namespace {

using namespace screensaver;
namespace render = platform::render;

// A surface in mid-animation: ripples spreading and a wipe under way.
WaterSurface busySurface() {
    WaterSurface s;
    s.init(1920, 1080, 160, 1, 1);
    // Seeded before the first drop, so that whatever drop() draws from this generator is the same
    // on each run.
    coms::seedRandom(1);
    for (int frame = 0; frame < 600; ++frame) {
        // Drops fall at frames 0, 60, up to 540: ten of them, 0.96 s apart, in 9.6 s of simulated
        // time.
        if (frame % 60 == 0) s.drop();
        s.step(s.eye(), 0.016f);
    }
    return s;
}

void BM_WaterStep(benchmark::State& state) {
    WaterSurface s = busySurface();
    for (auto _ : state) {
        // The surface carries over between iterations, and no new drops are added while the step
        // is timed.
        s.step(s.eye(), 0.016f);
        benchmark::DoNotOptimize(s.workVertices.data());
    }
}
BENCHMARK(BM_WaterStep)->Unit(benchmark::kMicrosecond);

void BM_VerticesAndLightingBothPasses(benchmark::State& state) {
    WaterSurface s = busySurface();
    const TileLayout layout = layoutTiles(1920, 1080, 16.0f / 9);
    render::LightingState lighting;
    lighting.lightEnabled = true;
    lighting.light.diffuse = {1.005f, 1.005f, 1.005f, 1};
    lighting.light.specular = {1, 1, 1, 0};
    lighting.light.direction = {0.3f, -0.9f, 0.2f};
    lighting.material.specular = {0.3f, 0.2f, 0.4f, 1};
    lighting.material.power = 500;
    lighting.eye = s.eye();
    // One buffer for the whole run, overwritten tile by tile; it is as long as drawVertices, from
    // which each tile's vertices are read.
    std::vector<render::LitVertex> lit(s.drawVertices.size());
    size_t vertices = 0;
    for (auto _ : state) {
        // Nothing inside depends on pass: the same work done twice stands for the two picture
        // passes.
        for (int pass = 0; pass < 2; ++pass)
            for (uint32_t i = 0; i < layout.tileRows; ++i)
                for (uint32_t j = 0; j < layout.tileColumns; ++j) {
                    const TileMesh mesh = buildTileMesh(s, layout, i, j);
                    // The vertices come from the surface, not from the mesh, so a tile is lit
                    // before the next one is built.
                    render::lightVertices(lighting, s.drawVertices.data(), mesh.vertexCount, lit.data());
                    vertices += mesh.vertexCount;
                }
        benchmark::DoNotOptimize(lit.data());
    }
    // The total runs over all iterations; kAvgIterations divides it by their number, which leaves
    // the vertices of one frame.
    state.counters["vertices/frame"] =
        benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VerticesAndLightingBothPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
