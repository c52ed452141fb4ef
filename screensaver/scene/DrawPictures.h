// Drawing one picture slot over the water: each tile as a few rectangles of the water's
// plane, refracted, lit and faded by the wipe per pixel from the water's grid field.
//
// uploadWaterField puts the surface's field on the device once a frame, after the step and
// with the frame's light set, before either slot is drawn. A tile's rectangle reaches past
// its own texels by as far as the water moves any point, plus a pixel; the device's
// coverage keeps each pixel to the tile whose texels it is seen through, and a pixel seen
// from beyond the picture's outer edge shows that edge. The rectangle is
// cut into bands of grid rows, left out where it cannot show (the front where the wipe
// makes it invisible, the back where an opaque front covers it) and blended only where the
// front is translucent.
#pragma once

#include "platform/render/RenderDevice.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {

enum class SlotAlpha {
    TextureAlpha,  // the back slot: opaque over the picture
    Modulate,      // the front slot: texture alpha times the wipe (its complement in phase 2)
};

platform::render::Status uploadWaterField(platform::render::RenderDevice& device, WaterSurface& surface);

// frontDrawn (back slot only): a front picture is drawn over it.
platform::render::Status drawPictures(platform::render::RenderDevice& device, const WaterSurface& surface,
                                      const PictureTiles& tiles, SlotAlpha alpha, bool frontDrawn = false);

}  // namespace screensaver
