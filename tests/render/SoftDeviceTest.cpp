// The CPU device on its own: the fill rule across bands, the SIMD paths against the plain
// one, drawing into memory it does not own, textures changed while draws are pending, bad
// calls, and the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "MeshFixtures.h"
#include "platform/render/soft/BandPool.h"
#include "platform/render/soft/ThreadChoice.h"
#include "platform/render/soft/SimdSpans.h"
#include "platform/render/soft/SoftRenderDevice.h"

namespace rendertest {
namespace {

using render::Blend;
using render::TextureArg;
using render::TextureOp;
namespace soft = platform::render::soft;

constexpr int kWidth = 160, kHeight = 120;

// Clip-space x and y of a screen position (pixel centres at i + 0.5, y down).
render::Vertex at(float x, float y, uint32_t diffuse = 0xFF101010u) {
    render::Vertex v{};
    v.x = (x - 0.5f) / (kWidth / 2.0f) - 1.0f;
    v.y = 1.0f - (y - 0.5f) / (kHeight / 2.0f);
    v.z = 0.5f;
    v.nz = 1;
    v.diffuse = diffuse;
    return v;
}

class SoftDevice : public testing::Test {
protected:
    void SetUp() override {
        device_ = render::SoftRenderDevice::create({kWidth, kHeight, kWidth, kHeight});
        ASSERT_TRUE(device_);
        device_->setLighting(false);
        device_->setZEnable(false);
        device_->setCullMode(render::Cull::None);
    }
    void TearDown() override { soft::setSimdLevel(soft::bestSimdLevel()); }

    void draw(const Mesh& mesh) {
        ASSERT_FALSE(
            render::failed(device_->drawIndexedTriangleList(mesh.vertices.data(), uint32_t(mesh.vertices.size()),
                                                            mesh.indices.data(), mesh.triangles())));
    }
    std::vector<uint8_t> pixels() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_FALSE(render::failed(device_->readBack(rgba, w, h)));
        return rgba;
    }
    // Untextured, the diffuse colour added to what is there.
    void addDiffuse() {
        device_->setTexture(0, nullptr);
        device_->setColorOp(0, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
        device_->setAlphaOp(0, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
        device_->setAlphaBlend(true);
        device_->setBlend(Blend::One, Blend::One);
    }

    // One white light from the eye, with a coloured specular highlight.
    void lightWithSpecular() {
        render::Light light;
        light.diffuse = {1, 1, 1, 1};
        light.specular = {1, 1, 1, 0};
        light.direction = {0, 0, -1};
        device_->setLight(0, light);
        device_->lightEnable(0, true);
        render::Material material;
        material.specular = {1, 0.5f, 0.25f, 1};
        material.power = 2;
        device_->setMaterial(material);
    }

    std::unique_ptr<render::SoftRenderDevice> device_;
};

// A grid whose inner points sit on quarter pixels (so many edges run through pixel centres)
// and a fan around one pixel centre, drawn adding 0x10: every pixel inside the grid's outline
// is drawn exactly once, across band boundaries too.
TEST_F(SoftDevice, TrianglesSharingEdgesDrawEachPixelOnce) {
    constexpr float left = 10.3f, right = 150.7f, top = 5.2f, bottom = 115.9f;
    constexpr int columns = 12, rows = 9;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> quarter(-6, 6);
    Mesh mesh;
    for (int r = 0; r <= rows; ++r)
        for (int k = 0; k <= columns; ++k) {
            float x = left + (right - left) * k / columns, y = top + (bottom - top) * r / rows;
            if (k > 0 && k < columns) x = std::round(x) + quarter(random) * 0.25f;
            if (r > 0 && r < rows) y = std::round(y) + quarter(random) * 0.25f;
            mesh.vertices.push_back(at(x, y));
        }
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k) {
            const auto i = static_cast<uint16_t>(r * (columns + 1) + k);
            const auto below = static_cast<uint16_t>(i + columns + 1);
            // Alternate diagonals, so edges of every direction meet.
            if ((r + k) % 2 == 0)
                mesh.indices.insert(mesh.indices.end(),
                                    {i, uint16_t(i + 1), below, uint16_t(i + 1), uint16_t(below + 1), below});
            else
                mesh.indices.insert(mesh.indices.end(),
                                    {i, uint16_t(below + 1), below, i, uint16_t(i + 1), uint16_t(below + 1)});
        }
    addDiffuse();
    ASSERT_FALSE(render::failed(device_->beginScene()));
    device_->clear(0xFF000000);
    draw(mesh);
    ASSERT_FALSE(render::failed(device_->endScene()));
    const std::vector<uint8_t> rgba = pixels();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x + 0.5f >= left && x + 0.5f < right && y + 0.5f >= top && y + 0.5f < bottom;
            wrong += rgba[(size_t(y) * kWidth + x) * 4] != (inside ? 0x10 : 0);
        }
    EXPECT_EQ(wrong, 0);

    // Sixteen triangles around the centre of pixel (80, 60), their spokes ending on pixel centres.
    Mesh fan;
    fan.vertices.push_back(at(80.5f, 60.5f));
    const int spokes[16][2] = {{20, 0},  {20, 9},   {20, 20},   {9, 20},   {0, 20},  {-9, 20}, {-20, 20}, {-20, 9},
                               {-20, 0}, {-20, -9}, {-20, -20}, {-9, -20}, {0, -20}, {9, -20}, {20, -20}, {20, -9}};
    for (const auto& s : spokes) fan.vertices.push_back(at(80.5f + s[0], 60.5f + s[1]));
    for (uint16_t i = 1; i <= 16; ++i) fan.indices.insert(fan.indices.end(), {0, i, uint16_t(i % 16 + 1)});
    ASSERT_FALSE(render::failed(device_->beginScene()));
    device_->clear(0xFF000000);
    draw(fan);
    ASSERT_FALSE(render::failed(device_->endScene()));
    const std::vector<uint8_t> fanPixels = pixels();
    int twice = 0, drawn = 0;
    for (size_t i = 0; i < fanPixels.size(); i += 4) {
        twice += fanPixels[i] > 0x10;
        drawn += fanPixels[i] == 0x10;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(drawn, 40 * 40);  // the square's pixel centres x, y in 60.5 ... 99.5 (and 40.5 ... 79.5)
    EXPECT_EQ(fanPixels[(size_t(60) * kWidth + 80) * 4], 0x10);
}

// Every state a SIMD kernel takes, drawn on each level the CPU has: the same bytes as the
// plain kernel, for loose triangles and for a grid's cells (groups crossing a cell's diagonal).
TEST_F(SoftDevice, SimdKernelsDrawThePlainKernelsPixels) {
    const std::vector<uint32_t> texels = randomTexels(5, 32 * 16);
    const auto texture = device_->createTexture(32, 16);
    ASSERT_TRUE(texture);
    ASSERT_FALSE(render::failed(texture->upload(texels.data())));
    const Mesh mesh = randomMesh(11, 12), grid = randomGrid(3, 13, 9);
    lightWithSpecular();
    const render::TexCoordRect rect{0.05f, 0.1f, 0.9f, 0.7f};
    std::vector<soft::SimdLevel> levels{soft::SimdLevel::None, soft::SimdLevel::Sse2};
    if (soft::bestSimdLevel() == soft::SimdLevel::Avx2) levels.push_back(soft::SimdLevel::Avx2);
    if (soft::bestSimdLevel() == soft::SimdLevel::None) GTEST_SKIP() << "no SIMD on this CPU";
    for (int key = 0; key < soft::kSimdKeys * 2; ++key) {
        const bool select = key / 48 % 2, specular = key / 8 % 2, coverage = key / 4 % 2, blend = key / 2 % 2,
                   wrap = key % 2;
        const int alpha = key / 16 % 3;
        device_->setColorOp(0, select ? TextureOp::SelectArg1 : TextureOp::Modulate, TextureArg::Texture,
                            TextureArg::Current);
        device_->setAlphaOp(0, alpha == 0 ? TextureOp::SelectArg1 : TextureOp::Modulate, TextureArg::Texture,
                            alpha == 2 ? TextureArg::Current | TextureArg::Complement : TextureArg::Current);
        device_->setLighting(true);
        device_->setSpecular(specular);
        device_->setTextureCoverage(coverage ? &rect : nullptr);
        device_->setAlphaBlend(blend);
        device_->setBlend(Blend::SrcAlpha, Blend::InvSrcAlpha);
        const auto address = wrap ? render::TextureAddress::Wrap : render::TextureAddress::Clamp;
        device_->setAddress(0, address, address);
        device_->setFilters(0, render::TextureFilter::Linear, render::TextureFilter::Linear,
                            render::TextureFilter::Point);
        device_->setTexture(0, texture.get());
        std::vector<std::vector<uint8_t>> drawn;
        for (const soft::SimdLevel level : levels) {
            soft::setSimdLevel(level);
            ASSERT_FALSE(render::failed(device_->beginScene()));
            device_->clear(0xFF306090);
            draw(grid);
            draw(mesh);
            ASSERT_FALSE(render::failed(device_->endScene()));
            drawn.push_back(pixels());
        }
        for (size_t i = 1; i < drawn.size(); ++i)
            EXPECT_TRUE(drawn[i] == drawn[0]) << "level " << i << " differs in state " << key;
    }
}

// A grid's rows walked across their cells give the pixels of its triangles drawn one by one,
// to the bit: on every SIMD level, textured and blended over what is there (a pixel drawn
// twice or missed shows), and added untextured; cells of about the scene's size, with either
// triangle first, and slivers in rows of more cells than one walk takes.
TEST_F(SoftDevice, AGridDrawnWholeGivesItsTrianglesDrawnOneByOne) {
    const std::vector<uint32_t> texels = randomTexels(9, 64 * 32);
    const auto texture = device_->createTexture(64, 32);
    ASSERT_TRUE(texture);
    ASSERT_FALSE(render::failed(texture->upload(texels.data())));
    lightWithSpecular();
    const render::TexCoordRect rect{0.05f, 0.1f, 0.9f, 0.7f};
    const auto textured = [&] {
        device_->setLighting(true);
        device_->setSpecular(true);
        device_->setTexture(0, texture.get());
        device_->setColorOp(0, TextureOp::Modulate, TextureArg::Texture, TextureArg::Current);
        device_->setAlphaOp(0, TextureOp::Modulate, TextureArg::Texture, TextureArg::Current);
        device_->setTextureCoverage(&rect);
        device_->setAddress(0, render::TextureAddress::Wrap, render::TextureAddress::Wrap);
        device_->setFilters(0, render::TextureFilter::Linear, render::TextureFilter::Linear,
                            render::TextureFilter::Point);
        device_->setAlphaBlend(true);
        device_->setBlend(Blend::SrcAlpha, Blend::InvSrcAlpha);
    };
    const auto untextured = [&] {
        device_->setLighting(false);
        device_->setTextureCoverage(nullptr);
        addDiffuse();
    };
    const Mesh grids[] = {randomGrid(3, 13, 9), randomGrid(5, 13, 9, true), randomGrid(8, 70, 6)};
    std::vector<soft::SimdLevel> levels{soft::SimdLevel::None};
    if (soft::bestSimdLevel() >= soft::SimdLevel::Sse2) levels.push_back(soft::SimdLevel::Sse2);
    if (soft::bestSimdLevel() == soft::SimdLevel::Avx2) levels.push_back(soft::SimdLevel::Avx2);
    for (const auto& state : {std::function<void()>(textured), std::function<void()>(untextured)})
        for (const Mesh& grid : grids)
            for (const soft::SimdLevel level : levels) {
                soft::setSimdLevel(level);
                state();
                const auto frame = [&](bool whole) {
                    EXPECT_FALSE(render::failed(device_->beginScene()));
                    device_->clear(0xFF306090);
                    if (whole) {
                        draw(grid);
                    } else {
                        for (uint32_t t = 0; t < grid.triangles(); ++t)
                            EXPECT_FALSE(render::failed(device_->drawIndexedTriangleList(grid.vertices.data(),
                                                                                         uint32_t(grid.vertices.size()),
                                                                                         &grid.indices[3 * t], 1)));
                    }
                    EXPECT_FALSE(render::failed(device_->endScene()));
                    return pixels();
                };
                const std::vector<uint8_t> whole = frame(true), oneByOne = frame(false);
                size_t differing = 0;
                for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != oneByOne[i];
                EXPECT_EQ(differing, 0u) << grid.triangles() << " triangles, level " << int(level);
            }
}

// Drawn into memory the caller owns, rows a pitch apart: 0x00RRGGBB, rows top-down, nothing
// written between rows; unbinding returns to the device's own buffer.
TEST_F(SoftDevice, DrawsIntoABoundTargetWithItsPitch) {
    constexpr int w = 40, h = 30, pitch = 48;
    std::vector<uint32_t> memory(size_t{pitch} * h, 0xDEADBEEFu);
    device_->bindTarget({memory.data(), w, h, pitch * 4});
    EXPECT_EQ(device_->size().backBufferWidth, w);
    EXPECT_EQ(device_->size().backBufferHeight, h);
    addDiffuse();
    device_->setBlend(Blend::One, Blend::Zero);
    Mesh mesh;  // the top half of the target, in its own clip space
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}}) {
        render::Vertex v{};
        v.x = x - 1.0f / w;
        v.y = y + 1.0f / h;
        v.z = 0.5f;
        v.diffuse = 0xFFC08040u;
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 2, 1, 3};
    ASSERT_FALSE(render::failed(device_->beginScene()));
    device_->clear(0xFF102030);
    draw(mesh);
    ASSERT_FALSE(render::failed(device_->endScene()));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < pitch; ++x) {
            const uint32_t expected = x >= w ? 0xDEADBEEFu : (y < h / 2 ? 0xC08040u : 0x102030u);
            wrong += (memory[size_t(y) * pitch + x] & (x >= w ? ~0u : 0xFFFFFFu)) != expected;
        }
    EXPECT_EQ(wrong, 0);
    const std::vector<uint8_t> rgba = pixels();
    ASSERT_EQ(rgba.size(), size_t{w} * h * 4);
    EXPECT_EQ(rgba[0], 0xC0);
    EXPECT_EQ(rgba[2], 0x40);
    EXPECT_EQ(rgba[(size_t(h - 1) * w) * 4], 0x10);

    device_->bindTarget({});
    ASSERT_FALSE(render::failed(device_->beginScene()));
    device_->clear(0xFF0000FF);
    ASSERT_FALSE(render::failed(device_->endScene()));
    EXPECT_EQ(memory[0] & 0xFFFFFFu, 0xC08040u) << "the unbound target was drawn into";
    EXPECT_EQ(pixels()[2], 0xFF);
}

// A draw samples the texture as it was when drawn, though it is rasterised later: changing or
// destroying the texture first finishes the pending draws.
TEST_F(SoftDevice, ATextureChangedAfterADrawLeavesThatDrawAsItWas) {
    auto texture = device_->createTexture(4, 4);
    ASSERT_TRUE(texture);
    const std::vector<uint32_t> red(16, 0xFFFF0000u), blue(16, 0xFF0000FFu);
    ASSERT_FALSE(render::failed(texture->upload(red.data())));
    device_->setColorOp(0, TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Current);
    device_->setAlphaBlend(false);
    device_->setTexture(0, texture.get());
    Mesh left, right;
    for (Mesh* m : {&left, &right}) {
        const float x0 = m == &left ? 0.0f : kWidth / 2.0f;
        for (auto [x, y] : {std::pair{x0, 0.0f},
                            {x0 + kWidth / 2.0f, 0.0f},
                            {x0, float(kHeight)},
                            {x0 + kWidth / 2.0f, float(kHeight)}})
            m->vertices.push_back(at(x, y));
        m->indices = {0, 1, 2, 2, 1, 3};
    }
    ASSERT_FALSE(render::failed(device_->beginScene()));
    draw(left);
    ASSERT_FALSE(render::failed(texture->upload(blue.data())));
    draw(right);
    texture.reset();
    ASSERT_FALSE(render::failed(device_->endScene()));
    const std::vector<uint8_t> rgba = pixels();
    const uint8_t* l = &rgba[(size_t(60) * kWidth + 20) * 4];
    const uint8_t* r = &rgba[(size_t(60) * kWidth + 140) * 4];
    EXPECT_EQ(l[0], 0xFF);
    EXPECT_EQ(l[2], 0);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[2], 0xFF);
}

// A frame's draws are binned together once it is due, in runs on several threads: each is
// drawn in its turn, with the state and the vertices it was made with, as when every draw is
// rasterised before the next is made. The caller's arrays are reused after every call.
TEST_F(SoftDevice, DrawsKeepTheirTurnAndTheStateTheyWereMadeWith) {
    const auto frame = [&](bool drawnOneAtATime) {
        EXPECT_FALSE(render::failed(device_->beginScene()));
        device_->clear(0xFF204060);
        addDiffuse();
        device_->setBlend(Blend::SrcAlpha, Blend::InvSrcAlpha);
        Mesh mesh = randomMesh(11, 6, true);
        for (int d = 0; d < 12; ++d) {
            const Mesh next = randomMesh(20 + uint32_t(d), 6, d % 3 == 0);
            std::copy(next.vertices.begin(), next.vertices.end(), mesh.vertices.begin());
            for (render::Vertex& v : mesh.vertices) v.diffuse = (v.diffuse & 0x00FFFFFFu) | (0x40u + 16u * d) << 24;
            device_->setCullMode(d % 3 == 0 ? render::Cull::Clockwise : render::Cull::None);
            device_->setLighting(d % 4 == 1);
            draw(mesh);
            if (drawnOneAtATime) pixels();
        }
        EXPECT_FALSE(render::failed(device_->endScene()));
        return pixels();
    };
    const std::vector<uint8_t> together = frame(false), oneAtATime = frame(true);
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < together.size(); i += 4) {
        differing += std::memcmp(&together[i], &oneAtATime[i], 4) != 0;
        drawn += together[i] != 0x60 || together[i + 1] != 0x40 || together[i + 2] != 0x20;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(drawn, together.size() / 4 / 2) << "the draws should cover most of the screen";
}

TEST_F(SoftDevice, BadCallsFailAndDrawNothing) {
    const Mesh mesh = randomMesh(3, 4);
    EXPECT_TRUE(render::failed(device_->drawIndexedTriangleList(mesh.vertices.data(), 12, mesh.indices.data(), 4)))
        << "outside a scene";
    EXPECT_TRUE(render::failed(device_->endScene()));
    ASSERT_FALSE(render::failed(device_->beginScene()));
    EXPECT_TRUE(render::failed(device_->beginScene()));
    device_->clear(0xFF000000);
    addDiffuse();
    EXPECT_TRUE(render::failed(device_->drawIndexedTriangleList(mesh.vertices.data(), 11, mesh.indices.data(), 4)))
        << "an index past the vertices";
    EXPECT_TRUE(render::failed(device_->drawIndexedTriangleList(nullptr, 12, mesh.indices.data(), 4)));
    device_->setVertexFormat(render::VertexFormat::Position);
    EXPECT_TRUE(render::failed(device_->drawIndexedTriangleList(mesh.vertices.data(), 12, mesh.indices.data(), 4)));
    ASSERT_FALSE(render::failed(device_->endScene()));
    const std::vector<uint8_t> rgba = pixels();
    int drawn = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) drawn += rgba[i] | rgba[i + 1] | rgba[i + 2];
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(device_->createTexture(0, 4));
    EXPECT_FALSE(device_->createTexture(4097, 4));
    EXPECT_TRUE(device_->createTexture(4096, 1));
}

TEST(BandPool, RunsEveryBandOnceOnEveryRun) {
    soft::BandPool pool(4);
    EXPECT_EQ(pool.threads(), 4);
    for (int run = 0; run < 50; ++run) {
        std::vector<std::atomic<int>> counts(37);
        pool.run(37, [&](int band) { counts[size_t(band)].fetch_add(1); });
        for (const auto& count : counts) ASSERT_EQ(count.load(), 1) << "run " << run;
    }
}

TEST(BandPool, AGrownPoolRunsEveryBandOnce) {
    soft::BandPool pool(1);
    const struct { int grow, threads; } steps[] = {{1, 1}, {3, 3}, {2, 3}, {6, 6}};
    for (const auto& step : steps) {
        pool.grow(step.grow);
        EXPECT_EQ(pool.threads(), step.threads);
        std::vector<std::atomic<int>> counts(23);
        pool.run(23, [&](int band) { counts[size_t(band)].fetch_add(1); });
        for (const auto& count : counts) ASSERT_EQ(count.load(), 1) << step.threads << " threads";
    }
}

using Ms = std::chrono::milliseconds;

// Feeds frames of one cost and period; answers the thread count after them.
int afterFrames(soft::ThreadChoice& choice, int frames, Ms cost, Ms period) {
    for (int i = 0; i < frames; ++i) choice.afterFrame(cost, period);
    return choice.threads();
}

TEST(ThreadChoice, GrowsWhileFramesAreTightAndStopsWhenOnTime) {
    // 80 ms of drawing spread over the threads, at 60 Hz (17 ms) or later when it takes longer:
    // 7 threads (11 ms) is the first count under 0.7 of the refresh.
    soft::ThreadChoice choice(2, 12);
    for (int frame = 0; frame < 1000; ++frame) {
        const Ms cost(80 / choice.threads());
        choice.afterFrame(cost, std::max(Ms(17), cost + Ms(2)));
    }
    EXPECT_EQ(choice.threads(), 7);
}

TEST(ThreadChoice, StopsGrowingWhereAThreadNoLongerPays) {
    // 10 ms that no thread shares (the scene's own work) and 50 ms that they do: never on
    // time, but the sixth thread cuts the cost by less than a tenth (20 to 18.3 ms).
    soft::ThreadChoice choice(2, 12);
    for (int frame = 0; frame < 1000; ++frame) {
        const std::chrono::microseconds cost(10000 + 50000 / choice.threads());
        choice.afterFrame(cost, std::max<std::chrono::microseconds>(Ms(17), cost + Ms(2)));
    }
    EXPECT_EQ(choice.threads(), 6);
}

TEST(ThreadChoice, HoldsAtFrameRatesItKeepsAndAtItsLimits) {
    const struct {
        const char* what;
        int start, most;
        Ms cost, period;
        int threads;
    } cases[] = {
        {"on time at 60 Hz", 2, 8, Ms(8), Ms(17), 2},
        {"slow drawing at 20 fps is on time", 2, 8, Ms(30), Ms(50), 2},
        {"tight but at the machine's cores", 2, 2, Ms(30), Ms(30), 2},
        {"one core", 1, 1, Ms(30), Ms(30), 1},
        {"fixed by the environment", 3, 0, Ms(30), Ms(30), 3},
        {"no period yet (first frame)", 2, 8, Ms(30), Ms(0), 2},
        {"tight however many: the thread that did not help is the last", 2, 8, Ms(15), Ms(17), 3},
    };
    for (const auto& c : cases) {
        soft::ThreadChoice choice(c.start, c.most);
        EXPECT_EQ(afterFrames(choice, 1000, c.cost, c.period), c.threads) << c.what;
    }
}

TEST(ThreadChoice, AFewTightFramesAmongManyDoNotGrowThePool) {
    soft::ThreadChoice choice(2, 8);
    for (int i = 0; i < 2000; ++i) choice.afterFrame(i % soft::ThreadChoice::kWindow == 0 ? Ms(40) : Ms(6), Ms(17));
    EXPECT_EQ(choice.threads(), 2);
    // A burst of them does.
    EXPECT_EQ(afterFrames(choice, soft::ThreadChoice::kTightToGrow, Ms(40), Ms(40)), 3);
}

TEST(ThreadChoice, TheEnvironmentFixesTheCount) {
    const struct {
        const char* value;
        int threads;
    } cases[] = {{"3", 3}, {"1", 1}, {"16", 16}, {"0", -1}, {"17", -1}, {"two", -1}};
    unsetenv("TESSALY_SOFT_THREADS");
    const int fallback = soft::ThreadChoice::fromEnvironment().threads();
    EXPECT_GE(fallback, 1);
    EXPECT_LE(fallback, 2);
    for (const auto& c : cases) {
        setenv("TESSALY_SOFT_THREADS", c.value, 1);
        soft::ThreadChoice choice = soft::ThreadChoice::fromEnvironment();
        EXPECT_EQ(choice.threads(), c.threads < 0 ? fallback : c.threads) << c.value;
        if (c.threads > 0) {
            EXPECT_EQ(afterFrames(choice, 100, Ms(40), Ms(40)), c.threads) << c.value;
        }
    }
    unsetenv("TESSALY_SOFT_THREADS");
}

}  // namespace
}  // namespace rendertest
