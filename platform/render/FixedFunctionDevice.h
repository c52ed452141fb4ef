// What both render devices keep alike: stage 0's operations, filters, addresses and texture,
// coverage, the light, the material and the transforms (the world and the eye feed the
// lighting, view and projection the transform). Only stage 0 is kept; the others' calls are
// ignored, as the devices draw with stage 0 only.
#pragma once

#include "platform/render/FixedFunctionLighting.h"
#include "platform/render/RenderDevice.h"

namespace platform::render {

struct StageState : StageOperations {
    TextureFilter minFilter = TextureFilter::Point, magFilter = TextureFilter::Point;
    TextureAddress addressU = TextureAddress::Wrap, addressV = TextureAddress::Wrap;
    Texture* texture = nullptr;  // one the same device made
};

class FixedFunctionDevice : public RenderDevice {
public:
    Status beginScene() override;
    void setVertexFormat(VertexFormat format) override { format_ = format; }
    void setLighting(bool on) override { lighting_.lighting = on; }
    void setSpecular(bool on) override { specular_ = on; }
    void setTextureCoverage(const TexCoordRect* rect) override;
    void setShadeMode(Shade) override {}  // colours are always interpolated (Gouraud)
    void setColorOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) override;
    void setAlphaOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) override;
    void setFilters(uint32_t stage, TextureFilter min, TextureFilter mag, TextureFilter mip) override;
    void setAddress(uint32_t stage, TextureAddress u, TextureAddress v) override;
    void setTexCoordIndex(uint32_t, uint32_t) override {}  // one coordinate set only
    void setTexture(uint32_t stage, Texture* texture) override;
    void setLight(uint32_t index, const Light& light) override;
    void lightEnable(uint32_t index, bool on) override;
    void setMaterial(const Material& material) override { lighting_.material = material; }
    void setTransform(TransformType type, const maths::Matrix& matrix) override;

protected:
    // Ends the scene; false when none was begun.
    bool leaveScene();
    // Whether a draw may be recorded now: in a scene, with the vertex format drawn.
    bool drawable() const { return inScene_ && format_ == VertexFormat::PositionNormalDiffuseTex1; }

    bool inScene_ = false;
    VertexFormat format_ = VertexFormat::PositionNormalDiffuseTex1;
    StageState stage_;
    bool coverage_ = false;
    TexCoordRect coverageRect_;
    bool specular_ = false;
    LightingState lighting_;
    maths::Matrix view_, projection_;
};

}  // namespace platform::render
