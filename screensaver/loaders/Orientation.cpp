/*
 * Reads the orientation from an EXIF block and rearranges a picture's pixels to match.
 * exifOrientation answers 1 to 8, with 1 whenever it finds no usable value, and applyOrientation
 * leaves the picture alone for 1, so the result can be passed on unchecked. TiffReader carries the
 * byte order, which must be set before a number is read.
 */
#include "screensaver/loaders/Orientation.h"

#include <algorithm>
#include <cstring>

namespace screensaver {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

struct TiffReader {
    std::span<const uint8_t> tiff;
    bool little = true;

    // Compares by subtraction so that a huge offset taken from the data cannot wrap a sum; u16 and
    // u32 check nothing and rely on their caller.
    bool has(size_t at, size_t length) const { return at <= tiff.size() && length <= tiff.size() - at; }
    uint16_t u16(size_t at) const {
        return little ? static_cast<uint16_t>(tiff[at] | tiff[at + 1] << 8)
                      : static_cast<uint16_t>(tiff[at] << 8 | tiff[at + 1]);
    }
    uint32_t u32(size_t at) const {
        return little ? static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16
                      : static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2);
    }
};

}  // namespace

int exifOrientation(std::span<const uint8_t> app1) {
    static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Six bytes of identifier and the 8-byte TIFF header, which covers the reads up to and
    // including the directory offset.
    if (app1.size() < 6 + 8 || std::memcmp(app1.data(), kExif, 6) != 0) return 1;
    TiffReader r{app1.subspan(6)};
    if (r.tiff[0] == 'I' && r.tiff[1] == 'I')
        r.little = true;
    else if (r.tiff[0] == 'M' && r.tiff[1] == 'M')
        r.little = false;
    else
        return 1;
    if (r.u16(2) != 42) return 1;
    const size_t ifd = r.u32(4);
    if (!r.has(ifd, 2)) return 1;
    const uint16_t entries = r.u16(ifd);
    for (uint32_t i = 0; i < entries; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: with ifd at 8, entry 1 starts
        // at 22.
        const size_t entry = ifd + 2 + 12 * static_cast<size_t>(i);
        if (!r.has(entry, 12)) return 1;
        if (r.u16(entry) != kOrientationTag) continue;
        if (r.u16(entry + 2) != kShortType || r.u32(entry + 4) < 1) return 1;
        // A short fills the first two bytes of the 4-byte value field in either byte order, so
        // reading all four would go wrong for big-endian data.
        const uint16_t value = r.u16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

void applyOrientation(Picture& p, int orientation) {
    if (orientation <= 1 || orientation > 8 || p.empty()) return;
    const uint32_t w = p.width, h = p.height;
    const bool swaps = orientation >= 5;
    const uint32_t outW = swaps ? h : w, outH = swaps ? w : h;
    std::vector<uint8_t> out(p.rgb.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Works out where the source pixel goes. For 6, a 4 x 2 picture becomes 2 x 4 and
            // pixel (0, 0) lands at (1, 0), the top right: a quarter turn clockwise.
            uint32_t tx = x, ty = y;
            switch (orientation) {
            case 2: tx = w - 1 - x; break;
            case 3:
                tx = w - 1 - x;
                ty = h - 1 - y;
                break;
            case 4: ty = h - 1 - y; break;
            case 5:
                tx = y;
                ty = x;
                break;
            case 6:
                tx = h - 1 - y;
                ty = x;
                break;
            case 7:
                tx = h - 1 - y;
                ty = w - 1 - x;
                break;
            case 8:
                tx = y;
                ty = w - 1 - x;
                break;
            }
            std::memcpy(&out[(static_cast<size_t>(ty) * outW + tx) * 3], &p.rgb[(static_cast<size_t>(y) * w + x) * 3],
                        3);
        }
    p.rgb = std::move(out);
    p.width = outW;
    p.height = outH;
}

}  // namespace screensaver
