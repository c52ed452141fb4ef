// PNG pictures, 8-bit RGBA, rows top-down without padding.
//
// writePng writes beside the target under a temporary name and renames it into place, so a
// failed write never leaves a partial file under the target's name. readPng accepts any PNG
// libpng can decode (converted to RGBA) up to kPngMaxPixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint64_t kPngMaxPixels = 64ull * 1024 * 1024;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
};

bool writePng(const std::string& path, const RgbaImage& image, std::string& error);
bool readPng(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace platform
