/*
 * Resizes a picture while keeping its proportions: shrinkToFit averages blocks of source pixels,
 * enlargeToFit interpolates between neighbours. Both first build index tables for the columns and
 * the rows, then fill a new buffer from the old pixels and put it in the picture together with the
 * new sides. When they return false the picture is untouched.
 */
#include "screensaver/loaders/ShrinkPicture.h"

#include <algorithm>
#include <vector>

namespace screensaver {

namespace {

// Source index ranges [first[i], first[i + 1]) that output index i averages.
std::vector<uint32_t> spans(uint32_t from, uint32_t to) {
    std::vector<uint32_t> first(to + 1);
    // From 5 to 2 gives 0, 2, 5: output 0 averages sources 0 and 1, output 1 averages 2 to 4. The
    // ranges cover each source index once, and while to <= from none is empty.
    for (uint32_t i = 0; i <= to; ++i) first[i] = static_cast<uint32_t>(uint64_t{i} * from / to);
    return first;
}

// Where output index i falls between two source indices: the first and the second's weight
// in 1/256, the edges held.
struct Between {
    uint32_t first, second, weight;
};

std::vector<Between> between(uint32_t from, uint32_t to) {
    std::vector<Between> out(to);
    for (uint32_t i = 0; i < to; ++i) {
        // Matches pixel centres. From 2 to 4, output 1 falls at 1.5 * 2 / 4 - 0.5 = 0.25: first 0,
        // second 1, weight 64. Output 0 would fall at -0.25 and is held at 0.
        const double at = std::clamp((i + 0.5) * from / to - 0.5, 0.0, static_cast<double>(from - 1));
        const auto first = static_cast<uint32_t>(at);
        out[i] = {first, std::min(first + 1, from - 1), static_cast<uint32_t>((at - first) * 256 + 0.5)};
    }
    return out;
}

}  // namespace

FittedSize fittedSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t width, uint32_t height) {
    if (pictureWidth == 0 || pictureHeight == 0 || width == 0 || height == 0 ||
        (pictureWidth <= width && pictureHeight <= height))
        return {pictureWidth, pictureHeight};
    // The tighter side decides: 4000 x 3000 within 1920 x 1080 takes min(0.48, 0.36) and becomes
    // 1440 x 1080.
    const double scale =
        std::min(static_cast<double>(width) / pictureWidth, static_cast<double>(height) / pictureHeight);
    // The short side of a very thin picture could round to 0; holding it at 1 leaves shrinkToFit a
    // row and a column to fill.
    return {std::max(1u, static_cast<uint32_t>(pictureWidth * scale + 0.5)),
            std::max(1u, static_cast<uint32_t>(pictureHeight * scale + 0.5))};
}

bool shrinkToFit(Picture& picture, uint32_t width, uint32_t height) {
    if (picture.empty() || width == 0 || height == 0 || (picture.width <= width && picture.height <= height))
        return false;
    const auto [w, h] = fittedSize(picture.width, picture.height, width, height);
    const std::vector<uint32_t> columns = spans(picture.width, w), rows = spans(picture.height, h);
    std::vector<uint8_t> out(size_t{w} * h * 3);
    std::vector<uint32_t> sums(size_t{w} * 3);
    for (uint32_t y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t sy = rows[y]; sy < rows[y + 1]; ++sy) {
            const uint8_t* in = &picture.rgb[size_t{sy} * picture.width * 3];
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t sx = columns[x]; sx < columns[x + 1]; ++sx)
                    for (int c = 0; c < 3; ++c) sums[x * 3 + c] += in[sx * 3 + c];
        }
        const uint32_t rowCount = rows[y + 1] - rows[y];
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t count = rowCount * (columns[x + 1] - columns[x]);
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4
            // = 2.
            for (int c = 0; c < 3; ++c)
                out[(size_t{y} * w + x) * 3 + c] = static_cast<uint8_t>((sums[x * 3 + c] + count / 2) / count);
        }
    }
    picture.rgb = std::move(out);
    picture.width = w;
    picture.height = h;
    return true;
}

bool enlargeToFit(Picture& picture, uint32_t width, uint32_t height) {
    if (picture.empty() || width == 0 || height == 0) return false;
    const double scale =
        std::min(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
    const uint32_t w = std::min(width, static_cast<uint32_t>(picture.width * scale + 0.5));
    const uint32_t h = std::min(height, static_cast<uint32_t>(picture.height * scale + 0.5));
    // Both sides must grow: 1000 x 1 within 1200 x 900 would become 1200 x 1, so it is left alone.
    if (w <= picture.width || h <= picture.height) return false;
    const std::vector<Between> columns = between(picture.width, w), rows = between(picture.height, h);
    std::vector<uint8_t> out(size_t{w} * h * 3);
    const auto pixel = [&](uint32_t x, uint32_t y, int c) {
        return static_cast<uint32_t>(picture.rgb[(size_t{y} * picture.width + x) * 3 + c]);
    };
    for (uint32_t y = 0; y < h; ++y) {
        const Between r = rows[y];
        uint8_t* line = &out[size_t{y} * w * 3];
        for (uint32_t x = 0; x < w; ++x) {
            const Between col = columns[x];
            for (int c = 0; c < 3; ++c) {
                const uint32_t top =
                    pixel(col.first, r.first, c) * (256 - col.weight) + pixel(col.second, r.first, c) * col.weight;
                const uint32_t bottom =
                    pixel(col.first, r.second, c) * (256 - col.weight) + pixel(col.second, r.second, c) * col.weight;
                // The weights of each direction add up to 256, so the sum is scaled by 65536, and
                // 32768 rounds it to nearest before the shift. At most 255 * 65536 + 32768, it
                // fits in 32 bits.
                line[x * 3 + c] = static_cast<uint8_t>((top * (256 - r.weight) + bottom * r.weight + 32768) >> 16);
            }
        }
    }
    picture.rgb = std::move(out);
    picture.width = w;
    picture.height = h;
    return true;
}

}  // namespace screensaver
