// A decoded picture: top-down rows of width * 3 bytes (red, green, blue), no row padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// A decoded picture, or why there is none: a phrase that follows the file's name in a
// message ("is cut short").
struct PictureResult {
    std::optional<Picture> picture;
    std::string problem;

    PictureResult() = default;
    PictureResult(Picture p) : picture(std::move(p)) {}
    static PictureResult failure(std::string why) {
        PictureResult result;
        result.problem = std::move(why);
        return result;
    }

    explicit operator bool() const { return picture.has_value(); }
    Picture& operator*() { return *picture; }
    const Picture& operator*() const { return *picture; }
    Picture* operator->() { return &*picture; }
    const Picture* operator->() const { return &*picture; }
};

}  // namespace screensaver
