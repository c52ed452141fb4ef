// The render device on OpenGL 2.1 (compatibility) with small shader pairs: the lighting is
// done on the CPU (FixedFunctionLighting), the fragment shader does stage 0's colour and
// alpha operations and adds the specular colour (one program per state, GlPrograms), and
// the fixed blender mixes. A grid field lives in two small textures that grid programs
// sample per pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/render/FixedFunctionLighting.h"
#include "platform/render/GlPrograms.h"
#include "platform/render/RenderDevice.h"

namespace platform::render {

namespace {

constexpr uint32_t kMaxTextureSide = 4096;

GLenum glCompare(Compare c) {
    static constexpr GLenum table[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return table[static_cast<int>(c)];
}

GLenum glBlend(Blend b) {
    static constexpr GLenum table[] = {GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    return table[static_cast<int>(b)];
}

GLint glFilter(TextureFilter f) { return f == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST; }

class GlTexture final : public Texture {
public:
    GlTexture(GLuint name, uint32_t width, uint32_t height) : name_(name), width_(width), height_(height) {}
    ~GlTexture() override { glDeleteTextures(1, &name_); }
    uint32_t width() const override { return width_; }
    uint32_t height() const override { return height_; }
    Status upload(const uint32_t* texels) override {
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, texels);
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }
    GLuint name() const { return name_; }

private:
    GLuint name_;
    uint32_t width_, height_;
};

struct Stage {
    TextureOp colorOp = TextureOp::Modulate, alphaOp = TextureOp::SelectArg1;
    TextureArg colorArg1 = TextureArg::Texture, colorArg2 = TextureArg::Current;
    TextureArg alphaArg1 = TextureArg::Texture, alphaArg2 = TextureArg::Current;
    TextureFilter minFilter = TextureFilter::Point, magFilter = TextureFilter::Point;
    TextureAddress addressU = TextureAddress::Wrap, addressV = TextureAddress::Wrap;
    GlTexture* texture = nullptr;
};

// What a grid rectangle's corners carry to the vertex shader.
struct GridCorner {
    float x, y, z;
    float u, v;
    float gridU, gridV;
};

// The last grid field on the device, in two RGBA8 textures, bilinearly filtered, clamped:
// per point its lit diffuse colour and alpha; and its displacement (rest minus seen, x and
// z, each 128 + 127 d / range, rounded) with its highlight factor (the specular colour
// without the light's and material's specular colours, a constant every point shares).
class GridFieldTextures {
public:
    GridFieldTextures() { glGenTextures(2, names_); }
    ~GridFieldTextures() { glDeleteTextures(2, names_); }
    GridFieldTextures(const GridFieldTextures&) = delete;
    GridFieldTextures& operator=(const GridFieldTextures&) = delete;

    Status upload(const GridField& field, const std::vector<uint32_t>& diffuse, const std::vector<uint32_t>& movedAndLit,
                  float range, const ColorValue& highlight) {
        while (glGetError() != GL_NO_ERROR) {
        }
        const bool resized = field.columns != columns_ || field.rows != rows_;
        const auto w = static_cast<GLsizei>(field.columns), h = static_cast<GLsizei>(field.rows);
        const auto load = [&](GLuint name, const void* texels) {
            glBindTexture(GL_TEXTURE_2D, name);
            if (resized) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            } else {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            }
        };
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        load(names_[0], diffuse.data());
        load(names_[1], movedAndLit.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        if (glGetError() != GL_NO_ERROR) {
            columns_ = rows_ = 0;
            return kFail;
        }
        columns_ = field.columns;
        rows_ = field.rows;
        x0_ = field.x0;
        z0_ = field.z0;
        range_ = range;
        highlight_ = highlight;
        return kOk;
    }

    bool empty() const { return columns_ == 0; }
    void bind(const GlProgram& program) const {
        glUniform1i(program.fieldDiffuse, kUnitFieldDiffuse);
        glUniform1i(program.fieldMoved, kUnitFieldMoved);
        glUniform3f(program.highlight, highlight_.r, highlight_.g, highlight_.b);
        for (GLint unit : {kUnitFieldDiffuse, kUnitFieldMoved}) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, names_[unit - kUnitFieldDiffuse]);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    // The field texture coordinate of a point of the plane: grid point (c, r) at its texel's
    // centre.
    float gridU(float x) const { return (x - x0_ + 0.5f) / static_cast<float>(columns_); }
    float gridV(float z) const { return (z - z0_ + 0.5f) / static_cast<float>(rows_); }
    // World units per step of an encoded displacement.
    float displacementStep() const { return range_ / 127.0f; }

private:
    GLuint names_[2] = {};
    uint32_t columns_ = 0, rows_ = 0;
    float x0_ = 0, z0_ = 0;
    float range_ = 0;
    ColorValue highlight_;
};

class GlRenderDevice final : public RenderDevice {
public:
    GlRenderDevice(const DeviceSize& size, std::unique_ptr<GlPrograms> programs)
        : size_(size), programs_(std::move(programs)) {
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        setZEnable(true);
        setZFunc(Compare::LessEqual);
        setCullMode(Cull::CounterClockwise);
        setAlphaBlend(false);
        setBlend(Blend::One, Blend::Zero);
        resize(size.backBufferWidth, size.backBufferHeight);
    }

    ~GlRenderDevice() override {
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteBuffers(1, &indexBuffer_);
    }

    const DeviceSize& size() const override { return size_; }

    void resize(int width, int height) override {
        size_.backBufferWidth = std::max(1, width);
        size_.backBufferHeight = std::max(1, height);
        glViewport(0, 0, size_.backBufferWidth, size_.backBufferHeight);
    }

    Status beginScene() override {
        if (inScene_) return kFail;
        inScene_ = true;
        return kOk;
    }

    Status endScene() override {
        if (!inScene_) return kFail;
        inScene_ = false;
        glFlush();
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status clear(uint32_t argb, float z) override {
        glClearColor(static_cast<float>(argb >> 16 & 0xFFu) / 255.0f, static_cast<float>(argb >> 8 & 0xFFu) / 255.0f,
                     static_cast<float>(argb & 0xFFu) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return kOk;
    }

    void setVertexFormat(VertexFormat format) override { format_ = format; }
    void setLighting(bool on) override { lighting_.lighting = on; }
    void setSpecular(bool on) override { specular_ = on; }

    void setZEnable(bool on) override {
        if (on) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    void setZFunc(Compare compare) override { glDepthFunc(glCompare(compare)); }

    void setTextureCoverage(const TexCoordRect* rect) override {
        coverage_ = rect != nullptr;
        if (rect != nullptr) coverageRect_ = *rect;
    }
    void setTextureClamp(const TexCoordRect* rect) override {
        clamp_ = rect != nullptr;
        if (rect != nullptr) clampRect_ = *rect;
    }

    // Visual winding is the same in both conventions: the classic pipeline's "clockwise"
    // is what GL calls clockwise in window coordinates.
    void setCullMode(Cull cull) override {
        if (cull == Cull::None) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        glFrontFace(cull == Cull::Clockwise ? GL_CCW : GL_CW);
        glCullFace(GL_BACK);
    }

    void setShadeMode(Shade) override {}  // colours are always interpolated (Gouraud)

    void setAlphaBlend(bool on) override {
        if (on) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
    void setBlend(Blend source, Blend destination) override { glBlendFunc(glBlend(source), glBlend(destination)); }

    void setColorOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) override {
        if (stage != 0) return;
        stage_.colorOp = op;
        stage_.colorArg1 = arg1;
        stage_.colorArg2 = arg2;
    }
    void setAlphaOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) override {
        if (stage != 0) return;
        stage_.alphaOp = op;
        stage_.alphaArg1 = arg1;
        stage_.alphaArg2 = arg2;
    }
    void setFilters(uint32_t stage, TextureFilter min, TextureFilter mag, TextureFilter) override {
        if (stage != 0) return;
        stage_.minFilter = min;
        stage_.magFilter = mag;
    }
    void setAddress(uint32_t stage, TextureAddress u, TextureAddress v) override {
        if (stage != 0) return;
        stage_.addressU = u;
        stage_.addressV = v;
    }
    void setTexCoordIndex(uint32_t, uint32_t) override {}  // one coordinate set only
    void setTexture(uint32_t stage, Texture* texture) override {
        if (stage == 0) stage_.texture = static_cast<GlTexture*>(texture);
    }

    void setLight(uint32_t index, const Light& light) override {
        if (index == 0) lighting_.light = light;
    }
    void lightEnable(uint32_t index, bool on) override {
        if (index == 0) lighting_.lightEnabled = on;
    }
    void setMaterial(const Material& material) override { lighting_.material = material; }

    void setTransform(TransformType type, const maths::Matrix& matrix) override {
        switch (type) {
        case TransformType::World: lighting_.world = matrix; break;
        case TransformType::View:
            view_ = matrix;
            if (maths::Matrix pose; maths::inverse(matrix, pose)) lighting_.eye = {pose.m[3][0], pose.m[3][1], pose.m[3][2]};
            break;
        case TransformType::Projection: projection_ = matrix; break;
        }
    }

    std::unique_ptr<Texture> createTexture(uint32_t width, uint32_t height) override {
        if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &name);
            return nullptr;
        }
        return std::make_unique<GlTexture>(name, width, height);
    }

    Status drawIndexedTriangleList(const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t triangleCount) override {
        if (format_ != VertexFormat::PositionNormalDiffuseTex1 || !inScene_) return kFail;
        if (vertexCount == 0 || triangleCount == 0) return kOk;
        if (lit_.size() < vertexCount) lit_.resize(vertexCount);
        lightVertices(lighting_, vertices, vertexCount, lit_.data());
        const GlProgram* program = useProgram(false);
        if (program == nullptr) return kFail;

        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(LitVertex)), lit_.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangleCount * 3 * sizeof(uint16_t)), indices,
                     GL_STREAM_DRAW);
        glDisableVertexAttribArray(kAttributeGrid);
        attribute(kAttributePosition, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), offsetof(LitVertex, x));
        attribute(kAttributeTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(LitVertex), offsetof(LitVertex, u));
        attribute(kAttributeDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LitVertex), offsetof(LitVertex, diffuse));
        attribute(kAttributeSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LitVertex), offsetof(LitVertex, specular));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleCount * 3), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status setGridField(const GridField& field) override {
        if (field.vertices == nullptr || field.columns < 2 || field.rows < 2 || field.columns > kMaxTextureSide ||
            field.rows > kMaxTextureSide)
            return kFail;
        const uint32_t count = field.columns * field.rows;
        if (lit_.size() < count) lit_.resize(count);
        // The highlight is the specular colours' product times a factor per point: lit with
        // white ones, the specular output is that factor, and the fragment takes the product.
        LightingState white = lighting_;
        white.light.specular = {1, 1, 1, 1};
        white.material.specular = {1, 1, 1, 1};
        lightVertices(white, field.vertices, count, lit_.data());
        const ColorValue highlight{lighting_.light.specular.r * lighting_.material.specular.r,
                                   lighting_.light.specular.g * lighting_.material.specular.g,
                                   lighting_.light.specular.b * lighting_.material.specular.b, 0};
        fieldDiffuse_.resize(count);
        fieldOffsets_.resize(2 * size_t{count});
        float range = 0;
        for (uint32_t r = 0, i = 0; r < field.rows; ++r)
            for (uint32_t c = 0; c < field.columns; ++c, ++i) {
                fieldOffsets_[2 * i] = field.x0 + static_cast<float>(c) - field.vertices[i].x;
                fieldOffsets_[2 * i + 1] = field.z0 + static_cast<float>(r) - field.vertices[i].z;
                range = std::max({range, std::fabs(fieldOffsets_[2 * i]), std::fabs(fieldOffsets_[2 * i + 1])});
            }
        fieldMoved_.resize(count);
        const auto encode = [&](float d) {
            return range > 0 ? static_cast<uint32_t>(std::lround(128.0f + 127.0f * d / range)) : 128u;
        };
        for (uint32_t i = 0; i < count; ++i) {
            fieldDiffuse_[i] = lit_[i].diffuse;
            fieldMoved_[i] = encode(fieldOffsets_[2 * i]) | encode(fieldOffsets_[2 * i + 1]) << 8 | (lit_[i].specular & 0xFFu) << 16;
        }
        return field_.upload(field, fieldDiffuse_, fieldMoved_, range, highlight);
    }

    Status drawGridRect(const GridRect& rect) override {
        if (format_ != VertexFormat::PositionNormalDiffuseTex1 || !inScene_ || field_.empty() ||
            !maths::isIdentity(lighting_.world))
            return kFail;
        if (!(rect.x0 < rect.x1) || !(rect.z0 < rect.z1)) return kOk;
        const GlProgram* program = useProgram(true);
        if (program == nullptr) return kFail;
        const float step = field_.displacementStep();
        glUniform2f(program->displacementStep, step * (rect.u1 - rect.u0) / (rect.x1 - rect.x0),
                    step * (rect.v1 - rect.v0) / (rect.z1 - rect.z0));
        field_.bind(*program);
        const auto corner = [&](bool right, bool bottom) {
            const float x = right ? rect.x1 : rect.x0, z = bottom ? rect.z1 : rect.z0;
            return GridCorner{x, 0, z, right ? rect.u1 : rect.u0, bottom ? rect.v1 : rect.v0, field_.gridU(x), field_.gridV(z)};
        };
        // A mesh cell's two triangles, in its winding.
        const GridCorner corners[6] = {corner(false, false), corner(true, true),  corner(true, false),
                                       corner(false, false), corner(false, true), corner(true, true)};
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
        glDisableVertexAttribArray(kAttributeDiffuse);
        glDisableVertexAttribArray(kAttributeSpecular);
        attribute(kAttributePosition, 3, GL_FLOAT, GL_FALSE, sizeof(GridCorner), offsetof(GridCorner, x));
        attribute(kAttributeTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(GridCorner), offsetof(GridCorner, u));
        attribute(kAttributeGrid, 2, GL_FLOAT, GL_FALSE, sizeof(GridCorner), offsetof(GridCorner, gridU));
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status finish() override {
        glFinish();
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status readBack(std::vector<uint8_t>& rgba, int& width, int& height) override {
        width = size_.backBufferWidth;
        height = size_.backBufferHeight;
        const size_t row = static_cast<size_t>(width) * 4;
        rgba.resize(row * static_cast<size_t>(height));
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (glGetError() != GL_NO_ERROR) return kFail;
        // GL's rows run bottom-up.
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(rgba.begin() + static_cast<ptrdiff_t>(y * row), rgba.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                             rgba.begin() + static_cast<ptrdiff_t>((height - 1 - y) * row));
        return kOk;
    }

private:
    static void attribute(GLuint location, GLint size, GLenum type, GLboolean normalised, size_t stride, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalised, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(offset));
    }

    // The program for the current state, in use with its transform and stage bound.
    const GlProgram* useProgram(bool grid) {
        FragmentState state = fragmentState();
        state.grid = grid;
        const GlProgram* program = programs_->get(state);
        if (program == nullptr) return nullptr;
        // World is applied by the lighting pass; the shader takes view and projection.
        const maths::Matrix transform = maths::multiply(view_, projection_);
        glUseProgram(program->name);
        glUniformMatrix4fv(program->transform, 1, GL_FALSE, &transform.m[0][0]);
        glUniform2f(program->pixelShift, 1.0f / static_cast<float>(size_.backBufferWidth),
                    -1.0f / static_cast<float>(size_.backBufferHeight));
        bindStage(*program);
        return program;
    }

    FragmentState fragmentState() const {
        FragmentState state;
        state.colorOp = stage_.colorOp;
        state.alphaOp = stage_.alphaOp;
        state.colorArg1 = stage_.colorArg1;
        state.colorArg2 = stage_.colorArg2;
        state.alphaArg1 = stage_.alphaArg1;
        state.alphaArg2 = stage_.alphaArg2;
        state.texture = stage_.texture != nullptr;
        state.coverage = coverage_ && state.texture;
        state.clamp = clamp_ && state.texture;
        state.specular = specular_ && lighting_.lighting;
        return state;
    }

    void bindStage(const GlProgram& program) {
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(program.sampler, kUnitPicture);
        glUniform4f(program.coverageRect, coverageRect_.u0, coverageRect_.v0, coverageRect_.u1, coverageRect_.v1);
        glUniform4f(program.clampRect, clampRect_.u0, clampRect_.v0, clampRect_.u1, clampRect_.v1);
        if (stage_.texture == nullptr) {
            glBindTexture(GL_TEXTURE_2D, 0);
            return;
        }
        glBindTexture(GL_TEXTURE_2D, stage_.texture->name());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(stage_.minFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(stage_.magFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, stage_.addressU == TextureAddress::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, stage_.addressV == TextureAddress::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }

    DeviceSize size_;
    std::unique_ptr<GlPrograms> programs_;
    GLuint vertexBuffer_ = 0, indexBuffer_ = 0;
    bool coverage_ = false, clamp_ = false;
    TexCoordRect coverageRect_, clampRect_;
    VertexFormat format_ = VertexFormat::PositionNormalDiffuseTex1;
    bool inScene_ = false;
    bool specular_ = false;
    Stage stage_;
    LightingState lighting_;
    maths::Matrix view_, projection_;
    std::vector<LitVertex> lit_;
    GridFieldTextures field_;
    std::vector<uint32_t> fieldDiffuse_, fieldMoved_;  // per grid point, RGBA8
    std::vector<float> fieldOffsets_;                  // per grid point, x and z
};

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::create(const DeviceSize& size) {
    auto programs = std::make_unique<GlPrograms>();
    // The first program the scene draws with, to know now that the driver takes the shaders.
    if (!programs->init() || programs->get(FragmentState{}) == nullptr) return nullptr;
    return std::make_unique<GlRenderDevice>(size, std::move(programs));
}

}  // namespace platform::render
