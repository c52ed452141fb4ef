// Fitting a picture to the screen, keeping its shape, before it is padded and tiled.
//
// The scene never shows a picture at more than one texel a pixel; a larger one would only be
// minified by the bilinear filter (aliased), cut into many more tiles and drawn tile by tile.
// Shrinking averages the source pixels each output pixel covers (box filter).
//
// A picture smaller than the screen is enlarged here too, bilinearly between pixel centres
// with its edge pixels held: padded to the screen's shape at its own size, a tiny one could
// not be centred (its padding is whole pixels) and the filter would fade each edge pixel,
// magnified, into the dark margin. Runs on the picture worker: it allocates the output.
#pragma once

#include <cstdint>

#include "screensaver/loaders/Picture.h"

namespace screensaver {

// The size a picture of pictureWidth x pictureHeight shrinks to within width x height (its
// own when it fits already).
struct FittedSize {
    uint32_t width = 0, height = 0;
};
FittedSize fittedSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t width, uint32_t height);

// Fits picture within width x height (both > 0), keeping its shape; true when it shrank.
bool shrinkToFit(Picture& picture, uint32_t width, uint32_t height);

// Enlarges picture until it meets the sides of width x height; true when it grew.
bool enlargeToFit(Picture& picture, uint32_t width, uint32_t height);

}  // namespace screensaver
