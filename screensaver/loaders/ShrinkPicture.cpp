#include "screensaver/loaders/ShrinkPicture.h"

#include <algorithm>
#include <vector>

namespace screensaver {

namespace {

// Source index ranges [first[i], first[i + 1]) that output index i averages.
std::vector<uint32_t> spans(uint32_t from, uint32_t to) {
    std::vector<uint32_t> first(to + 1);
    for (uint32_t i = 0; i <= to; ++i) first[i] = static_cast<uint32_t>(uint64_t{i} * from / to);
    return first;
}

}  // namespace

FittedSize fittedSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t width, uint32_t height) {
    if (pictureWidth == 0 || pictureHeight == 0 || width == 0 || height == 0 ||
        (pictureWidth <= width && pictureHeight <= height))
        return {pictureWidth, pictureHeight};
    const double scale =
        std::min(static_cast<double>(width) / pictureWidth, static_cast<double>(height) / pictureHeight);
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
            for (int c = 0; c < 3; ++c)
                out[(size_t{y} * w + x) * 3 + c] = static_cast<uint8_t>((sums[x * 3 + c] + count / 2) / count);
        }
    }
    picture.rgb = std::move(out);
    picture.width = w;
    picture.height = h;
    return true;
}

}  // namespace screensaver
