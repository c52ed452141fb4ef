// JPEG pictures through libjpeg (the IJG interface, version 62), from memory.
//
// A fatal libjpeg error returns no picture, with libjpeg's message as the problem; nothing
// is written to the error output.
// Greyscale pictures are widened to RGB. The EXIF orientation (APP1, tag 0x0112) is
// applied, so phone photos stand upright.
//
// Outside input: sides above kMaxPictureSide or more than kMaxPicturePixels are refused
// after the header, before the pixels are allocated; libjpeg's own working memory is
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

PictureResult decodeJpeg(std::span<const uint8_t> bytes);

}  // namespace screensaver
