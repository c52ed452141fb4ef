// Drawing one picture slot over the water mesh: each tile on the part of the grid its
// texels cover, lit per vertex, textured and blended by the wipe's vertex alpha.
#pragma once

#include "platform/render/RenderDevice.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {

enum class SlotAlpha {
    TextureAlpha,  // the back slot: opaque over the picture
    Modulate,      // the front slot: texture alpha times the wipe (its complement in phase 2)
};

platform::render::Status drawPictures(platform::render::RenderDevice& device, WaterSurface& surface,
                                      const PictureTiles& tiles, SlotAlpha alpha);

}  // namespace screensaver
