// The device state the water scene is drawn with, and one render unit's frame, in one place
// for the saver, its tests and its benchmarks: a frame drawn any other way measures or
// checks something the user never sees.
//
// prepareSceneDevice: once per device, when it is (re)made ready, before the scene's
// restore. drawSceneFrame: per unit and frame.
#pragma once

#include "platform/render/RenderDevice.h"
#include "screensaver/scene/LightState.h"

namespace screensaver {

class WaterScene;

void prepareSceneDevice(platform::render::RenderDevice& device, LightState& light);

// The state every frame's draws start from, set by drawSceneFrame after beginScene.
void prepareFrameState(platform::render::RenderDevice& device);

// scene may be null (a unit without one): the frame is then only cleared and lit.
platform::render::Status drawSceneFrame(platform::render::RenderDevice& device, WaterScene* scene, LightState& light,
                                        float dt);

}  // namespace screensaver
