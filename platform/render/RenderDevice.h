// A fixed-function render device over an OpenGL context, in the terms of the classic
// Direct3D 8 device the scene was drawn for.
//
// Contract:
// - The host creates the GL context (GL 2.1 compatibility or later), makes it current and
//   keeps it current on this thread whenever it calls the device; the device and every
//   texture it made must be destroyed while that context is current.
// - Pixel centres follow the classic convention (pixel i covers i - 0.5 ... i + 0.5 in
//   screen space); the device shifts by half a pixel so the same geometry hits the same
//   pixels. Clip depth is 0 <= z <= w, as that pipeline's projections produce.
// - Lighting is computed per vertex on the CPU by the fixed-function rules: one
//   directional light, colour vertex on (diffuse from the vertex colour, specular from the
//   material), local viewer, each colour clamped per vertex, Gouraud interpolation.
// - Only texture stage 0 takes part in drawing; stage 1 may only be disabled.
// - Failures are negative Status values; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/maths/Matrix.h"
#include "platform/render/PixelTarget.h"
#include "platform/render/Vertex.h"

namespace platform::render {

using Status = int32_t;
inline constexpr Status kOk = 0;
inline constexpr Status kFail = -1;
inline bool failed(Status s) { return s < 0; }

enum class VertexFormat { Position, PositionNormalDiffuseTex1 };
enum class Compare { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Cull { None, Clockwise, CounterClockwise };
enum class Shade { Flat, Gouraud };
enum class Blend { Zero, One, SrcAlpha, InvSrcAlpha };
enum class TransformType { World, View, Projection };

enum class TextureOp { Disable, SelectArg1, SelectArg2, Modulate };
// Argument sources; Complement may be or-ed into one (1 - value).
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2, Complement = 0x10 };
constexpr TextureArg operator|(TextureArg a, TextureArg b) {
    return static_cast<TextureArg>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
enum class TextureFilter { None, Point, Linear };
enum class TextureAddress { Wrap, Clamp };

// Stage 0's colour and alpha operations with their arguments, as setColorOp and setAlphaOp
// leave them; each device's per-draw state starts from them.
struct StageOperations {
    TextureOp colorOp = TextureOp::Modulate, alphaOp = TextureOp::SelectArg1;
    TextureArg colorArg1 = TextureArg::Texture, colorArg2 = TextureArg::Current;
    TextureArg alphaArg1 = TextureArg::Texture, alphaArg2 = TextureArg::Current;
};

// A rectangle of texture coordinates: u0 <= u < u1 and v0 <= v < v1.
struct TexCoordRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

// Directional light: direction is where the light travels.
struct Light {
    ColorValue diffuse, specular, ambient;
    maths::Vector3 direction{0, 0, 1};
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

// A 32-bit A8R8G8B8 texture, one level. Texel (x, y) is texels[y * width + x], 0xAARRGGBB.
class Texture {
public:
    virtual ~Texture() = default;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    // Replaces every texel; texels holds width * height values.
    virtual Status upload(const uint32_t* texels) = 0;
};

struct DeviceSize {
    int backBufferWidth = 1024, backBufferHeight = 768;
    // The unit's display in pixels.
    int screenWidth = 1024, screenHeight = 768;
};

class RenderDevice {
public:
    // On the current GL context; null when it lacks what the device needs (shaders).
    static std::unique_ptr<RenderDevice> create(const DeviceSize& size);
    virtual ~RenderDevice() = default;

    virtual const DeviceSize& size() const = 0;
    // After the host resized the drawable (test window): new viewport.
    virtual void resize(int backBufferWidth, int backBufferHeight) = 0;

    virtual Status beginScene() = 0;
    virtual Status endScene() = 0;
    // Clears colour (ARGB) and depth.
    virtual Status clear(uint32_t argb, float z = 1.0f) = 0;

    virtual void setVertexFormat(VertexFormat format) = 0;
    virtual void setLighting(bool on) = 0;
    virtual void setSpecular(bool on) = 0;
    virtual void setZEnable(bool on) = 0;
    virtual void setZFunc(Compare compare) = 0;
    // Coverage by the texture coordinate: outside rect the pixel is not drawn at all, inside
    // it the texture counts as opaque. Picture tiles use it to draw only over their own
    // texels, wherever the filter would fade them and however far they are magnified.
    // Null: off.
    virtual void setTextureCoverage(const TexCoordRect* rect) = 0;
    virtual void setCullMode(Cull cull) = 0;
    virtual void setShadeMode(Shade shade) = 0;
    virtual void setAlphaBlend(bool on) = 0;
    virtual void setBlend(Blend source, Blend destination) = 0;

    virtual void setColorOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) = 0;
    virtual void setAlphaOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) = 0;
    virtual void setFilters(uint32_t stage, TextureFilter min, TextureFilter mag, TextureFilter mip) = 0;
    virtual void setAddress(uint32_t stage, TextureAddress u, TextureAddress v) = 0;
    virtual void setTexCoordIndex(uint32_t stage, uint32_t index) = 0;
    // texture may be null (stage samples opaque white); the device does not own it.
    virtual void setTexture(uint32_t stage, Texture* texture) = 0;

    virtual void setLight(uint32_t index, const Light& light) = 0;  // index 0 only
    virtual void lightEnable(uint32_t index, bool on) = 0;
    virtual void setMaterial(const Material& material) = 0;
    virtual void setTransform(TransformType type, const maths::Matrix& matrix) = 0;

    // Null on failure (out of memory, width or height 0 or over 4096).
    virtual std::unique_ptr<Texture> createTexture(uint32_t width, uint32_t height) = 0;

    // Indexed triangle list from memory, vertex format PositionNormalDiffuseTex1.
    virtual Status drawIndexedTriangleList(const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                           uint32_t triangleCount) = 0;

    // Waits until everything drawn so far is in the back buffer (for timing frames).
    virtual Status finish() = 0;

    // A device that draws on the CPU draws from the next frame on into this memory (a pixel
    // surface's, sized as the back buffer); a GL device draws into its context and fails.
    virtual Status bindTarget(const PixelTarget& target) = 0;

    // The back buffer as top-down RGBA rows (what the next present would show).
    virtual Status readBack(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
};

}  // namespace platform::render
