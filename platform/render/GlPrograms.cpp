/*
 * Builds GL programs out of shader text and keeps them for reuse. get packs a FragmentState into
 * an integer key and looks it up; on a miss fragmentSource writes the state as define lines above
 * a common body, compile and link turn that into a program, and its uniform locations are stored
 * beside the name. init has to succeed before the first get, because all programs are linked with
 * the one vertex shader it compiles.
 */
#include "platform/render/GlPrograms.h"

#include <cstdio>
#include <string>

namespace platform::render {

namespace {

// Positions arrive in world space, so uTransform holds view and projection only. The pixel shift
// is multiplied by w to cancel the perspective division that follows, which leaves the same shift
// at every depth.
const char* kVertexShader = R"(#version 120
attribute vec3 aPosition;
attribute vec2 aTexCoord;
attribute vec4 aDiffuse;
attribute vec4 aSpecular;
uniform mat4 uTransform;
uniform vec2 uPixelShift;
varying vec4 vDiffuse;
varying vec4 vSpecular;
varying vec2 vTexCoord;
void main() {
    vec4 clip = uTransform * vec4(aPosition, 1.0);
    // Clip depth 0..w becomes -w..w; pixel centres move to the classic convention.
    clip.z = 2.0 * clip.z - clip.w;
    clip.xy += uPixelShift * clip.w;
    gl_Position = clip;
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    vTexCoord = aTexCoord;
}
)";

// TEXEL, COLOR and ALPHA are the state's expressions; COVERAGE and SPECULAR 0 or 1.
const char* kFragmentShader = R"(
uniform sampler2D uTexture;
uniform vec4 uCoverageRect;  // u0, v0, u1, v1
varying vec4 vDiffuse;
varying vec4 vSpecular;
varying vec2 vTexCoord;
void main() {
    vec4 texel = TEXEL;
#if COVERAGE
    if (any(lessThan(vTexCoord, uCoverageRect.xy)) || any(greaterThanEqual(vTexCoord, uCoverageRect.zw))) discard;
    texel.a = 1.0;
#endif
    vec3 color = COLOR;
#if SPECULAR
    color = clamp(color + vSpecular.rgb, 0.0, 1.0);
#endif
    gl_FragColor = vec4(color, ALPHA);
}
)";

// Each field has its own bits: two per operation, five per argument, one per flag. An operation
// value above 3 or an argument value above 31 would run into its neighbour and fetch another
// state's program.
uint32_t keyOf(const FragmentState& s) {
    const auto bits = [](auto value) { return static_cast<uint32_t>(value); };
    return bits(s.colorOp) | bits(s.alphaOp) << 2 | bits(s.colorArg1) << 4 | bits(s.colorArg2) << 9 |
           bits(s.alphaArg1) << 14 | bits(s.alphaArg2) << 19 | uint32_t{s.texture} << 24 | uint32_t{s.coverage} << 25 |
           uint32_t{s.specular} << 26;
}

// A stage argument: the texel (opaque white without a texture) or the diffuse colour.
std::string argument(TextureArg arg) {
    // The low four bits name the source and Complement is a flag on top. The brackets matter
    // because the caller appends a part, as in (vec4(1.0) - texel).rgb.
    const auto bits = static_cast<uint32_t>(arg);
    const std::string value = (bits & 0xFu) == static_cast<uint32_t>(TextureArg::Texture) ? "texel" : "vDiffuse";
    return (bits & static_cast<uint32_t>(TextureArg::Complement)) != 0 ? "(vec4(1.0) - " + value + ")" : value;
}

std::string operation(TextureOp op, TextureArg arg1, TextureArg arg2, const std::string& part,
                      const std::string& disabled) {
    switch (op) {
    case TextureOp::SelectArg1: return argument(arg1) + part;
    case TextureOp::SelectArg2: return argument(arg2) + part;
    case TextureOp::Modulate: return argument(arg1) + part + " * " + argument(arg2) + part;
    case TextureOp::Disable: break;
    }
    return disabled;
}

std::string fragmentSource(const FragmentState& s) {
    const bool colorOn = s.colorOp != TextureOp::Disable;
    // GLSL wants the version line before everything else, so the defines go between it and the
    // body.
    std::string source = "#version 120\n";
    source += "#define TEXEL " + std::string(s.texture ? "texture2D(uTexture, vTexCoord)" : "vec4(1.0)") + "\n";
    source += "#define COVERAGE " + std::to_string(s.coverage && s.texture ? 1 : 0) + "\n";
    source += "#define SPECULAR " + std::to_string(s.specular ? 1 : 0) + "\n";
    source += "#define COLOR " + operation(s.colorOp, s.colorArg1, s.colorArg2, ".rgb", "vDiffuse.rgb") + "\n";
    // Disabling the colour operation switches off the whole stage, so the alpha operation is
    // ignored as well.
    source += "#define ALPHA " +
              (colorOn ? operation(s.alphaOp, s.alphaArg1, s.alphaArg2, ".a", "vDiffuse.a") : "vDiffuse.a") + "\n";
    return source + kFragmentShader;
}

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "render: shader does not compile: %s\n", log);
    glDeleteShader(shader);
    return 0;
}

GLuint link(GLuint vertex, GLuint fragment) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect at the next link, so they are bound before glLinkProgram.
    glBindAttribLocation(program, kAttributePosition, "aPosition");
    glBindAttribLocation(program, kAttributeTexCoord, "aTexCoord");
    glBindAttribLocation(program, kAttributeDiffuse, "aDiffuse");
    glBindAttribLocation(program, kAttributeSpecular, "aSpecular");
    glLinkProgram(program);
    // Once detached, the fragment shader is really freed when get deletes it, and the vertex
    // shader stays usable for the next program.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    std::fprintf(stderr, "render: shaders do not link\n");
    glDeleteProgram(program);
    return 0;
}

}  // namespace

GlPrograms::~GlPrograms() {
    for (auto& [key, program] : programs_) glDeleteProgram(program.name);
    if (vertexShader_ != 0) glDeleteShader(vertexShader_);
}

bool GlPrograms::init() {
    vertexShader_ = compile(GL_VERTEX_SHADER, kVertexShader);
    return vertexShader_ != 0;
}

const GlProgram* GlPrograms::get(const FragmentState& state) {
    const uint32_t key = keyOf(state);
    if (auto found = programs_.find(key); found != programs_.end()) return &found->second;
    const std::string source = fragmentSource(state);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, source.c_str());
    if (fragment == 0) return nullptr;
    const GLuint name = link(vertexShader_, fragment);
    glDeleteShader(fragment);
    if (name == 0) return nullptr;
    GlProgram program;
    program.name = name;
    // A uniform the program does not use has location -1, which the glUniform calls ignore, so
    // callers may set all of them.
    program.transform = glGetUniformLocation(name, "uTransform");
    program.pixelShift = glGetUniformLocation(name, "uPixelShift");
    program.sampler = glGetUniformLocation(name, "uTexture");
    program.coverageRect = glGetUniformLocation(name, "uCoverageRect");
    // std::map never moves its nodes, so returned pointers stay valid as programs are added.
    return &programs_.emplace(key, program).first->second;
}

}  // namespace platform::render
