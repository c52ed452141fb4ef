// Drawing one picture slot over the water mesh: each tile on the part of the grid its
// texels cover, lit per vertex, textured and blended by the wipe's vertex alpha.
//
// A tile's mesh is left out, cell by cell, where it cannot show: where the wipe makes the
// front picture invisible, and for the back slot where an opaque front covers it. Both
// slots lie on the same mesh, so that is decided from the cell's corners alone.
#pragma once

#include "platform/render/RenderDevice.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {

enum class SlotAlpha {
    TextureAlpha,  // the back slot: opaque over the picture
    Modulate,      // the front slot: texture alpha times the wipe (its complement in phase 2)
};

// frontDrawn (back slot only): a front picture is drawn over it.
platform::render::Status drawPictures(platform::render::RenderDevice& device, WaterSurface& surface,
                                      const PictureTiles& tiles, SlotAlpha alpha, bool frontDrawn = false);

}  // namespace screensaver
