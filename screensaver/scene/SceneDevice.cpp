/*
 * Puts the render device into its starting state and frames each unit's drawing between beginScene
 * and endScene. The one-time setup leaves both texture stages disabled and the vertex format at
 * position only. Each frame therefore switches to the full vertex format and turns the depth test
 * off before the scene draws.
 */
#include "screensaver/scene/SceneDevice.h"

#include "screensaver/scene/WaterScene.h"

namespace screensaver {

namespace render = platform::render;

namespace {

void prepareStage(render::RenderDevice& device, uint32_t stage, render::TextureFilter mip) {
    device.setColorOp(stage, render::TextureOp::Disable, render::TextureArg::Texture, render::TextureArg::Current);
    device.setAlphaOp(stage, render::TextureOp::Disable, render::TextureArg::Texture, render::TextureArg::Current);
    device.setFilters(stage, render::TextureFilter::Linear, render::TextureFilter::Linear, mip);
    device.setTexCoordIndex(stage, 0);
}

}  // namespace

void prepareSceneDevice(render::RenderDevice& device, LightState& light) {
    light.updateLight(&device, 0);
    device.setVertexFormat(render::VertexFormat::Position);
    device.setLighting(false);
    device.setSpecular(true);
    device.setZFunc(render::Compare::LessEqual);
    device.setCullMode(render::Cull::Clockwise);
    device.setShadeMode(render::Shade::Gouraud);
    device.setBlend(render::Blend::One, render::Blend::One);
    prepareStage(device, 0, render::TextureFilter::Linear);
    prepareStage(device, 1, render::TextureFilter::Point);
}

void prepareFrameState(render::RenderDevice& device) {
    device.setVertexFormat(render::VertexFormat::PositionNormalDiffuseTex1);
    device.setZEnable(false);
}

render::Status drawSceneFrame(render::RenderDevice& device, WaterScene* scene, LightState& light, float dt) {
    // Nothing has been opened when beginScene fails, so the frame ends without endScene, and
    // neither the scene nor the light advances.
    if (render::failed(device.beginScene())) return render::kFail;
    prepareFrameState(device);
    const render::Status drawn = scene != nullptr ? scene->updateAndDraw(dt) : render::kOk;
    light.updateLight(&device, dt);
    const render::Status ended = device.endScene();
    // endScene has run even after a failed draw, so the pair stays matched; the draw's failure is
    // reported ahead of endScene's own.
    return render::failed(drawn) ? drawn : ended;
}

}  // namespace screensaver
