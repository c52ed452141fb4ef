// The CPU device against the GL device (llvmpipe through SDL's offscreen driver): the same
// random meshes in the same states read back alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "MeshFixtures.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/soft/SoftRenderDevice.h"

namespace rendertest {
namespace {

// Draws the same seeded random mesh and texture with two render devices, one on GL and one on the
// CPU, and compares what they read back. Each entry of a table of states becomes one test, which
// gets a new context and a new pair of devices. For three seeds, the test draws with GL first and
// takes that picture as the expected one, then draws with the CPU device and counts the pixels
// that disagree. Both pictures go through the same drawing helpers, so the two devices get
// identical calls.
constexpr int kWidth = 96, kHeight = 64;

using render::Blend;
using render::Cull;
using render::TextureAddress;
using render::TextureArg;
using render::TextureFilter;
using render::TextureOp;

// One render state to compare. The defaults describe a 16 by 16 texture modulated with the current
// colour and alpha blended, unlit and unculled, so a table entry names only what it changes.
// Entries use designated initializers, which must follow the order of these fields; moving a field
// can stop the table compiling.
struct Case {
    const char* name;
    TextureOp colorOp = TextureOp::Modulate;
    TextureArg colorArg1 = TextureArg::Texture, colorArg2 = TextureArg::Current;
    TextureOp alphaOp = TextureOp::Modulate;
    TextureArg alphaArg1 = TextureArg::Texture, alphaArg2 = TextureArg::Current;
    TextureFilter filter = TextureFilter::Linear;
    TextureAddress address = TextureAddress::Clamp;
    uint32_t textureWidth = 16, textureHeight = 16;  // 0: no texture
    bool coverage = false;
    bool blend = true;
    Blend source = Blend::SrcAlpha, destination = Blend::InvSrcAlpha;
    Cull cull = Cull::None;
    bool lit = false;
    bool deep = false;  // a perspective camera, the mesh crossing the near and far planes
};

// Sets the whole state on every call, so nothing left by an earlier draw can make the devices
// differ. It returns void because the ASSERT macros need that; a failed one leaves only this
// function, and the caller still reads back.
void drawCase(render::RenderDevice& d, const Case& c, const Mesh& mesh, render::Texture* texture) {
    const platform::maths::Matrix identity;
    d.setTransform(render::TransformType::World, identity);
    d.setTransform(render::TransformType::View, identity);
    // The planes lie at distances 1 and 12, while deep meshes have z from -14 to 1: a vertex at
    // -13 is past the far plane and one at 0.5 is behind the camera, so clipping is exercised.
    d.setTransform(render::TransformType::Projection,
                   c.deep ? platform::maths::perspectiveOffCenterRH(-1, 1, -1, 1, 1, 12) : identity);
    render::Light light;
    light.diffuse = {1, 0.9f, 0.8f, 1};
    light.specular = {1, 1, 1, 0};
    light.direction = {0.2f, -0.3f, -1.0f};
    d.setLight(0, light);
    d.lightEnable(0, true);
    render::Material material;
    material.specular = {0.8f, 0.6f, 0.4f, 1};
    material.power = 3;
    d.setMaterial(material);
    d.setLighting(c.lit);
    d.setSpecular(true);
    d.setZEnable(false);
    d.setCullMode(c.cull);
    d.setAlphaBlend(c.blend);
    d.setBlend(c.source, c.destination);
    d.setColorOp(0, c.colorOp, c.colorArg1, c.colorArg2);
    d.setAlphaOp(0, c.alphaOp, c.alphaArg1, c.alphaArg2);
    d.setFilters(0, c.filter, c.filter, TextureFilter::Point);
    d.setAddress(0, c.address, c.address);
    d.setTexture(0, texture);
    const render::TexCoordRect rect{0.1f, 0.2f, 0.8f, 0.9f};
    d.setTextureCoverage(c.coverage ? &rect : nullptr);
    d.setVertexFormat(render::VertexFormat::PositionNormalDiffuseTex1);
    ASSERT_FALSE(render::failed(d.beginScene()));
    // The test recognises untouched pixels by this colour's 0x40, 0x50 and 0x60, so change both
    // places together.
    d.clear(0xFF405060);
    ASSERT_FALSE(render::failed(d.drawIndexedTriangleList(mesh.vertices.data(), uint32_t(mesh.vertices.size()),
                                                          mesh.indices.data(), mesh.triangles())));
    ASSERT_FALSE(render::failed(d.endScene()));
}

// The texture is made on the device that draws, and the seed gives both devices the same texels.
// It lives until this function returns, after the pixels are read. If it can't be created the
// result is empty, which the caller's size check catches when the other device succeeded.
std::vector<uint8_t> drawOn(render::RenderDevice& d, const Case& c, const Mesh& mesh, uint32_t seed) {
    std::unique_ptr<render::Texture> texture;
    if (c.textureWidth != 0) {
        texture = d.createTexture(c.textureWidth, c.textureHeight);
        EXPECT_TRUE(texture);
        if (!texture) return {};
        EXPECT_FALSE(render::failed(texture->upload(randomTexels(seed, c.textureWidth * c.textureHeight).data())));
    }
    drawCase(d, c, mesh, texture.get());
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(render::failed(d.readBack(rgba, w, h)));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    return rgba;
}

class Differential : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // The GL device is created only once its context is current.
        context_ = render::OffscreenContext::create(kWidth, kHeight);
        ASSERT_TRUE(context_);
        context_->makeCurrent();
        gl_ = render::RenderDevice::create({kWidth, kHeight, kWidth, kHeight});
        soft_ = render::SoftRenderDevice::create({kWidth, kHeight, kWidth, kHeight});
        ASSERT_TRUE(gl_);
        ASSERT_TRUE(soft_);
    }
    // Members are destroyed in reverse order, so the context declared first outlives the GL
    // device.
    std::unique_ptr<render::OffscreenContext> context_;
    std::unique_ptr<render::RenderDevice> gl_;
    std::unique_ptr<render::SoftRenderDevice> soft_;
};

// Every pixel within 1 per colour channel, but for a few where a pixel centre lies within
// float rounding of an edge: GL decides those with fixed-point edge functions, this device
// with float edge crossings, and either may take the pixel. (Alpha is left out: the GL
// surface need not store it.)
TEST_P(Differential, BothDevicesDrawTheSamePixels) {
    const Case& c = GetParam();
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Mesh mesh = randomMesh(seed, 10, c.deep);
        const std::vector<uint8_t> expected = drawOn(*gl_, c, mesh, seed);
        const std::vector<uint8_t> got = drawOn(*soft_, c, mesh, seed);
        // The loop below indexes both pictures by the size of one, so unequal sizes must end the
        // test here.
        ASSERT_EQ(expected.size(), got.size());
        int off = 0, worst = 0, worstAt = 0, differentBackground = 0;
        for (size_t i = 0; i < got.size(); i += 4) {
            int far = 0;
            for (int k = 0; k < 3; ++k) far = std::max(far, std::abs(int(got[i + k]) - int(expected[i + k])));
            off += far > 1;
            // worstAt counts pixels, not bytes: 200 is reported as column 8, row 2 at a width of
            // 96.
            if (far > worst) worst = far, worstAt = int(i / 4);
            // Counts pixels that no longer have the clear colour, so two blank pictures can't pass
            // as equal.
            differentBackground += got[i] != 0x40 || got[i + 1] != 0x50 || got[i + 2] != 0x60;
        }
        // More than 614 of the 6144 pixels must have changed.
        EXPECT_GT(differentBackground, kWidth * kHeight / 10) << "the mesh hardly shows, seed " << seed;
        EXPECT_LE(off, 6) << "seed " << seed << ": worst " << worst << " at " << worstAt % kWidth << ","
                          << worstAt / kWidth;
    }
}

// Names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
const Case kCases[] = {
    {.name = "PictureInAWipe", .coverage = true, .lit = true},
    {.name = "PictureInTheSecondPhase",
     .alphaArg2 = TextureArg::Current | TextureArg::Complement,
     .coverage = true,
     .lit = true},
    {.name = "OpaqueBackPicture", .alphaOp = TextureOp::SelectArg1, .coverage = true, .blend = false, .lit = true},
    {.name = "SelectedTexelsWrapped",
     .colorOp = TextureOp::SelectArg1,
     .alphaOp = TextureOp::SelectArg1,
     .address = TextureAddress::Wrap,
     .blend = false},
    {.name = "WrappedAtAnOddSize", .address = TextureAddress::Wrap, .textureWidth = 12, .textureHeight = 10},
    {.name = "NearestWithComplements",
     .colorArg1 = TextureArg::Texture | TextureArg::Complement,
     .colorArg2 = TextureArg::Diffuse,
     .alphaOp = TextureOp::SelectArg2,
     .alphaArg2 = TextureArg::Diffuse | TextureArg::Complement,
     .filter = TextureFilter::Point,
     .textureWidth = 12,
     .textureHeight = 10},
    {.name = "NearestWrapped", .filter = TextureFilter::Point, .address = TextureAddress::Wrap},
    {.name = "UntexturedAdded", .textureWidth = 0, .source = Blend::One, .destination = Blend::One},
    {.name = "ColourOpDisabled", .colorOp = TextureOp::Disable, .textureWidth = 0},
    {.name = "DestinationWeighted", .source = Blend::InvSrcAlpha, .destination = Blend::SrcAlpha},
    {.name = "CullClockwise", .cull = Cull::Clockwise},
    {.name = "CullCounterClockwise", .cull = Cull::CounterClockwise, .lit = true},
    {.name = "ThroughTheNearPlane", .cull = Cull::None, .deep = true},
    {.name = "ThroughTheNearPlaneLitNearest",
     .filter = TextureFilter::Point,
     .blend = false,
     .lit = true,
     .deep = true},
};

INSTANTIATE_TEST_SUITE_P(States, Differential, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendertest
