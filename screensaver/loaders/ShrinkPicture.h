// Shrinking a picture larger than the screen to fit it, before it is padded and tiled.
//
// The scene never shows a picture at more than one texel a pixel; a larger one would only be
// minified by the bilinear filter (aliased), cut into many more tiles and drawn tile by tile.
// Each output pixel is the average of the source pixels whose area it covers (box filter);
// a picture that fits is left as it is. Runs on the picture worker: it allocates the output.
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

}  // namespace screensaver
