// JPEG pictures through libjpeg (the IJG interface, version 62), from memory.
//
// A fatal libjpeg error returns no picture, with libjpeg's message as the problem; nothing
// is written to the error output.
// Greyscale pictures are widened to RGB. The EXIF orientation (APP1, tag 0x0112) is
// applied, so phone photos stand upright.
//
// A large picture is decoded at a reduced scale (libjpeg's DCT scaling, M/8): the smallest
// that still holds it shrunk to fit the given size, so a photo of any size costs memory and
// time in proportion to the screen's. The caller shrinks the rest of the way. A progressive
// picture is the exception: libjpeg holds its coefficients at full size, so one of more than
// about 90 to 180 megapixels (by its colour sampling) exceeds the working memory and is
// refused.
//
// Outside input: decoded sides above kMaxPictureSide or more than kMaxPicturePixels are
// refused after the header, before the pixels are allocated; libjpeg's own working memory is
// capped; and data that ends before a quarter of the scanlines yields no picture, the rows
// being allocated only as the data delivers them.
//
// Data that ends later, or lacks only its end marker, gets a warning and libjpeg's supplied
// end marker, as its own file reader does: the picture shows, a cut one as far as it goes
// (the rest grey).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "screensaver/loaders/Picture.h"

namespace screensaver {

// fitWidth x fitHeight: the size the picture is shown within; 0 decodes at full scale.
PictureResult decodeJpeg(std::span<const uint8_t> bytes, uint32_t fitWidth = 0, uint32_t fitHeight = 0);

}  // namespace screensaver
