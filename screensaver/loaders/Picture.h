// A decoded picture: top-down rows of width * 3 bytes (red, green, blue), no row padding.
#pragma once

#include <cstdint>
#include <vector>

namespace screensaver {

// Larger pictures are refused before anything of their size is allocated.
inline constexpr uint32_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = 64ull * 1024 * 1024;

inline bool pictureSizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

struct Picture {
    std::vector<uint8_t> rgb;
    uint32_t width = 0;
    uint32_t height = 0;

    bool empty() const { return width == 0 || height == 0; }
};

}  // namespace screensaver
