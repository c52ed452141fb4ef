/*
 * Stores the state a derived device draws with, and follows whether a scene is open. Setters only
 * record; drawable() and the protected members are what derived code reads. Calls for a stage or
 * light other than 0 return without touching anything.
 */
#include "platform/render/FixedFunctionDevice.h"

namespace platform::render {

// Scenes do not nest: a second begin fails and leaves the first open until leaveScene.
Status FixedFunctionDevice::beginScene() {
    if (inScene_) return kFail;
    inScene_ = true;
    return kOk;
}

bool FixedFunctionDevice::leaveScene() {
    if (!inScene_) return false;
    inScene_ = false;
    return true;
}

void FixedFunctionDevice::setTextureCoverage(const TexCoordRect* rect) {
    // With null the old rectangle stays in coverageRect_, so it counts only while coverage_ is
    // true.
    coverage_ = rect != nullptr;
    if (rect != nullptr) coverageRect_ = *rect;
}

void FixedFunctionDevice::setColorOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) {
    if (stage != 0) return;
    stage_.colorOp = op;
    stage_.colorArg1 = arg1;
    stage_.colorArg2 = arg2;
}

void FixedFunctionDevice::setAlphaOp(uint32_t stage, TextureOp op, TextureArg arg1, TextureArg arg2) {
    if (stage != 0) return;
    stage_.alphaOp = op;
    stage_.alphaArg1 = arg1;
    stage_.alphaArg2 = arg2;
}

void FixedFunctionDevice::setFilters(uint32_t stage, TextureFilter min, TextureFilter mag, TextureFilter) {
    if (stage != 0) return;
    stage_.minFilter = min;
    stage_.magFilter = mag;
}

void FixedFunctionDevice::setAddress(uint32_t stage, TextureAddress u, TextureAddress v) {
    if (stage != 0) return;
    stage_.addressU = u;
    stage_.addressV = v;
}

void FixedFunctionDevice::setTexture(uint32_t stage, Texture* texture) {
    if (stage == 0) stage_.texture = texture;
}

void FixedFunctionDevice::setLight(uint32_t index, const Light& light) {
    if (index == 0) lighting_.light = light;
}

void FixedFunctionDevice::lightEnable(uint32_t index, bool on) {
    if (index == 0) lighting_.lightEnabled = on;
}

void FixedFunctionDevice::setTransform(TransformType type, const maths::Matrix& matrix) {
    switch (type) {
    case TransformType::World: lighting_.world = matrix; break;
    case TransformType::View:
        view_ = matrix;
        // The eye is the translation row of the inverted view: a view that only moves by (0, 0, 5)
        // puts it at (0, 0, -5). Without an inverse the previous eye stays, though view_ has
        // changed.
        if (maths::Matrix pose; maths::inverse(matrix, pose))
            lighting_.eye = {pose.m[3][0], pose.m[3][1], pose.m[3][2]};
        break;
    case TransformType::Projection: projection_ = matrix; break;
    }
}

}  // namespace platform::render
