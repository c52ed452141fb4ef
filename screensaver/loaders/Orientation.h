// The EXIF orientation of a JPEG and turning a picture upright by it.
//
// Orientation values 1 to 8 as EXIF defines them (1: as stored; 6: the camera was turned
// clockwise, so the picture is turned 90 degrees clockwise to stand upright, ...).
#pragma once

#include <cstdint>
#include <span>

#include "screensaver/loaders/Picture.h"

namespace screensaver {

// The orientation tag of an APP1 segment's payload ("Exif\0\0" and a TIFF block); 1 when
// the segment carries none or is malformed.
int exifOrientation(std::span<const uint8_t> app1);

// Mirrors and turns the picture so that one stored with `orientation` shows upright.
void applyOrientation(Picture& picture, int orientation);

}  // namespace screensaver
