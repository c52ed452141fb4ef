// Bitmap pictures, in the file form ("BM", 14-byte file header, then the bitmap header) and
// the packed form (the bitmap header first, then its colour table and pixels).
//
// Bitmap headers of 12 bytes (core: 16-bit sizes, 3-byte colour entries) and of 40 bytes or
// its later extensions (56, 108, 124 bytes: 4-byte colour entries). Accepted: uncompressed
// 1, 4, 8, 16 (5-5-5), 24 and 32 bits per pixel, bit-field masks for 16 and 32 bits, RLE8
// and RLE4; bottom-up rows, or top-down for a negative height (uncompressed only).
//
// Outside input: every offset and length is checked against the bytes, sides above
// kMaxPictureSide or more than kMaxPicturePixels are refused, and pixel data shorter than
// the header claims (or run-length codes that stop before the bitmap ends) yields no
// picture before anything of the claimed size is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "screensaver/loaders/Picture.h"

namespace screensaver {

std::optional<Picture> decodeBmp(std::span<const uint8_t> bytes);

}  // namespace screensaver
