// The render device on OpenGL 2.1 (compatibility) with small shader pairs: the lighting is
// done on the CPU (FixedFunctionLighting), the fragment shader does stage 0's colour and
// alpha operations and adds the specular colour (one program per state, GlPrograms), and
// the fixed blender mixes.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/render/FixedFunctionDevice.h"
#include "platform/render/GlPrograms.h"
#include "platform/render/RenderDevice.h"

namespace platform::render {

namespace {

// createTexture accepts sides from 1 to this value; 4097 is refused before GL is asked, whatever
// the driver could hold.
constexpr uint32_t kMaxTextureSide = 4096;

// The enumerator's value is the table index, so the table must keep the order of Compare:
// LessEqual is 3 and picks GL_LEQUAL. A new enumerator needs its entry at the same position.
GLenum glCompare(Compare c) {
    static constexpr GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return table[static_cast<int>(c)];
}

GLenum glBlend(Blend b) {
    static constexpr GLenum table[] = {GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    return table[static_cast<int>(b)];
}

// None has no counterpart here and is treated like Point.
GLint glFilter(TextureFilter f) { return f == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST; }

class GlTexture final : public Texture {
public:
    GlTexture(GLuint name, uint32_t width, uint32_t height) : name_(name), width_(width), height_(height) {}
    ~GlTexture() override { glDeleteTextures(1, &name_); }
    uint32_t width() const override { return width_; }
    uint32_t height() const override { return height_; }
    Status upload(const uint32_t* texels) override {
        glBindTexture(GL_TEXTURE_2D, name_);
        // A texel is four bytes, so rows are packed without padding at this alignment. It is
        // context state that other code may have changed, hence set before each upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // This format and type read each texel as one 32-bit number with alpha in the top byte and
        // blue in the lowest, whatever the machine's byte order: 0xFF102030 is opaque with red
        // 0x10, green 0x20 and blue 0x30.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, texels);
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }
    GLuint name() const { return name_; }

private:
    GLuint name_;
    uint32_t width_, height_;
};

// Depth, culling and blending go to GL as soon as they are set. Lighting, transforms and stage 0
// are only stored, and each draw turns them into lit vertices, uniforms and a choice of program.
class GlRenderDevice final : public FixedFunctionDevice {
public:
    GlRenderDevice(const DeviceSize& size, std::unique_ptr<GlPrograms> programs)
        : size_(size), programs_(std::move(programs)) {
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        // A fresh context has the depth test off, GL_LESS and no culling, so the device's own
        // starting states must be set explicitly.
        setZEnable(true);
        setZFunc(Compare::LessEqual);
        setCullMode(Cull::CounterClockwise);
        setAlphaBlend(false);
        setBlend(Blend::One, Blend::Zero);
        resize(size.backBufferWidth, size.backBufferHeight);
    }

    // The context must stay current beyond this body, because programs_ is destroyed after it.
    ~GlRenderDevice() override {
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteBuffers(1, &indexBuffer_);
    }

    const DeviceSize& size() const override { return size_; }

    void resize(int width, int height) override {
        // At least 1 by 1, even for a drawable shrunk to nothing: the draw divides by both sides
        // for its half-pixel shift.
        size_.backBufferWidth = std::max(1, width);
        size_.backBufferHeight = std::max(1, height);
        glViewport(0, 0, size_.backBufferWidth, size_.backBufferHeight);
    }

    Status endScene() override {
        if (!leaveScene()) return kFail;
        // Only hands the commands to the driver; finish is the call that waits for them.
        glFlush();
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status clear(uint32_t argb, float z) override {
        glClearColor(static_cast<float>(argb >> 16 & 0xFFu) / 255.0f, static_cast<float>(argb >> 8 & 0xFFu) / 255.0f,
                     static_cast<float>(argb & 0xFFu) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
        glClearDepth(z);
        // glClear obeys the depth mask, so with depth writes off the old depths would survive the
        // clear.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return kOk;
    }

    void setZEnable(bool on) override {
        if (on)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    void setZFunc(Compare compare) override { glDepthFunc(glCompare(compare)); }

    // Visual winding is the same in both conventions: the classic pipeline's "clockwise"
    // is what GL calls clockwise in window coordinates.
    void setCullMode(Cull cull) override {
        if (cull == Cull::None) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        // The winding to drop is made the back face: for Cull::Clockwise the counter-clockwise
        // triangles become the front, and GL_BACK then removes the clockwise ones.
        glFrontFace(cull == Cull::Clockwise ? GL_CCW : GL_CW);
        glCullFace(GL_BACK);
    }

    void setAlphaBlend(bool on) override {
        if (on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    void setBlend(Blend source, Blend destination) override { glBlendFunc(glBlend(source), glBlend(destination)); }

    std::unique_ptr<Texture> createTexture(uint32_t width, uint32_t height) override {
        if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
        // Errors left by earlier calls are drained first, so the check after glTexImage2D tells of
        // this texture alone.
        while (glGetError() != GL_NO_ERROR) {}
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Only level 0 is ever filled. The cap makes the texture complete without mipmaps, even
        // under GL's default minifying filter, which wants them.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // With null data this only reserves storage; the texels are undefined until upload.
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
        if (!drawable()) return kFail;
        // An empty draw succeeds without touching GL or choosing a program.
        if (vertexCount == 0 || triangleCount == 0) return kOk;
        // lit_ grows but never shrinks, so repeated draws need no new memory. Its tail may hold
        // vertices of an earlier draw; only the first vertexCount are lit and sent.
        if (lit_.size() < vertexCount) lit_.resize(vertexCount);
        lightVertices(lighting_, vertices, vertexCount, lit_.data());
        // World is applied by the lighting pass; the shader takes view and projection.
        const maths::Matrix transform = maths::multiply(view_, projection_);

        const GlProgram* program = programs_->get(fragmentState());
        if (program == nullptr) return kFail;
        // glUniform calls act on the program in use, so this must precede the uniforms here and in
        // bindStage.
        glUseProgram(program->name);
        glUniformMatrix4fv(program->transform, 1, GL_FALSE, &transform.m[0][0]);
        // The viewport is 2 units wide in normalised coordinates, so 1 / width is half a pixel. At
        // 1024 by 768 the shift is 1/1024 to the right and 1/768 down, negative because GL's y
        // runs up.
        glUniform2f(program->pixelShift, 1.0f / static_cast<float>(size_.backBufferWidth),
                    -1.0f / static_cast<float>(size_.backBufferHeight));
        bindStage(*program);

        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        // Fresh storage for each draw spares the driver from waiting until an earlier draw has
        // finished reading the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(LitVertex)), lit_.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangleCount * 3 * sizeof(uint16_t)), indices,
                     GL_STREAM_DRAW);
        // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset into it,
        // and the attribute remembers that buffer. The vertex buffer must therefore be bound
        // before these calls and may be unbound after the draw.
        const auto attribute = [](GLuint location, GLint size, GLenum type, GLboolean normalised, size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, type, normalised, sizeof(LitVertex),
                                  reinterpret_cast<const void*>(offset));
        };
        attribute(kAttributePosition, 3, GL_FLOAT, GL_FALSE, offsetof(LitVertex, x));
        attribute(kAttributeTexCoord, 2, GL_FLOAT, GL_FALSE, offsetof(LitVertex, u));
        attribute(kAttributeDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(LitVertex, diffuse));
        attribute(kAttributeSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(LitVertex, specular));
        // The null pointer means offset 0 in the bound index buffer.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleCount * 3), GL_UNSIGNED_SHORT, nullptr);
        // Left bound, the buffers would make GL take client-memory pointers from other code on
        // this context as offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status finish() override {
        glFinish();
        return glGetError() == GL_NO_ERROR ? kOk : kFail;
    }

    Status bindTarget(const PixelTarget&) override { return kFail; }

    // The rows are flipped in place by swapping row y with row height - 1 - y over the upper half:
    // of 5 rows, 0 and 4 trade places, 1 and 3 too, and row 2 stays. On failure the outputs are
    // already resized, but the pixels are not to be used.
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
            std::swap_ranges(rgba.begin() + static_cast<ptrdiff_t>(y * row),
                             rgba.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                             rgba.begin() + static_cast<ptrdiff_t>((height - 1 - y) * row));
        return kOk;
    }

private:
    // Reduces the device state to what changes the fragment's result, so that draws which look
    // alike share one program.
    FragmentState fragmentState() const {
        FragmentState state;
        // Copies just the operations and arguments out of stage_; its texture, filters and
        // addressing do not select a program.
        static_cast<StageOperations&>(state) = stage_;
        state.texture = stage_.texture != nullptr;
        state.coverage = coverage_ && state.texture;
        // With lighting off the specular output is black, so adding it would need another program
        // for the same picture.
        state.specular = specular_ && lighting_.lighting;
        return state;
    }

    void bindStage(const GlProgram& program) {
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(program.sampler, 0);
        // A uniform that the program does not have sits at location -1, which GL ignores, so no
        // test for coverage or texture is needed here.
        glUniform4f(program.coverageRect, coverageRect_.u0, coverageRect_.v0, coverageRect_.u1, coverageRect_.v1);
        if (stage_.texture == nullptr) {
            glBindTexture(GL_TEXTURE_2D, 0);
            return;
        }
        // The cast relies on the texture having been made by this device's createTexture.
        glBindTexture(GL_TEXTURE_2D, static_cast<GlTexture*>(stage_.texture)->name());
        // Filters and wrapping are stored in the GL texture object, not in the unit, so they are
        // set again at each draw: one texture may be drawn under different stage settings.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(stage_.minFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(stage_.magFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                        stage_.addressU == TextureAddress::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                        stage_.addressV == TextureAddress::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }

    DeviceSize size_;
    std::unique_ptr<GlPrograms> programs_;
    GLuint vertexBuffer_ = 0, indexBuffer_ = 0;
    std::vector<LitVertex> lit_;
};

}  // namespace

// The cache that compiled the trial program moves into the device, so a draw with that state finds
// it ready.
std::unique_ptr<RenderDevice> RenderDevice::create(const DeviceSize& size) {
    auto programs = std::make_unique<GlPrograms>();
    // The first program the scene draws with, to know now that the driver takes the shaders.
    if (!programs->init() || programs->get(FragmentState{}) == nullptr) return nullptr;
    return std::make_unique<GlRenderDevice>(size, std::move(programs));
}

}  // namespace platform::render
