// Draws the suite's own pictures and writes them as JPEG files: a lake at sunset and a bed
// of pebbles (the two preview pictures of pack.dat) and a lake by day (the sample picture
// of the default picture list).
//
//   make_pictures pack PACK_FILE WORK_FOLDER   previews into WORK_FOLDER/pack, packed as PACK_FILE
//   make_pictures sample JPEG_FILE             the sample picture
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "coms/pack/PackFile.h"

namespace {

// Components run nominally from 0 to 1 but are not held there: glow and highlights may push them
// above 1, and writeJpeg clamps them at the end.
struct Color {
    float r = 0, g = 0, b = 0;
};

Color mix(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Color scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Color add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
// The edges may be given in falling order, which turns the curve round: smoothstep(1.0, 0.94, r2)
// is 0 at the rim and 1 further in. They must not be equal, as their difference is the divisor.
float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Smooth value noise from a hashed lattice.
float hash(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative lattice points, which occur at the left
    // edge, hash like the others. The result depends only on the arguments, so each run draws the
    // same picture.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Both ends can occur: 0 and exactly 1.
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float noise(float x, float y, uint32_t seed) {
    // floor rather than a plain cast, which would round -0.3 up to 0 and give a negative fraction;
    // this way it lies in cell -1 at 0.7.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    // These weights have zero slope at the lattice points, so neighbouring cells join without a
    // visible crease.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = hash(xi, yi, seed) + (hash(xi + 1, yi, seed) - hash(xi, yi, seed)) * sx;
    const float bottom = hash(xi, yi + 1, seed) + (hash(xi + 1, yi + 1, seed) - hash(xi, yi + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}
// The amplitudes 1/2, 1/4 and so on add up to less than 1: four octaves reach at most 0.9375 and
// centre near 0.47, which the cloud and ridge thresholds have to allow for. The factor 2.03 keeps
// the lattices of successive octaves from lining up.
float fractal(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amplitude = 0.5f;
    for (int i = 0; i < octaves; ++i, x *= 2.03f, y *= 2.03f, amplitude *= 0.5f)
        sum += amplitude * noise(x, y, seed + i);
    return sum;
}

// Pixels lie row by row from the top and start black. at() does no range check, so callers keep x
// and y inside the picture.
struct Image {
    int width, height;
    std::vector<Color> pixels;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Color& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False means the file could not be opened or closed; libjpeg's standard error handler ends the
// program on a fatal error instead of returning.
bool writeJpeg(const Image& image, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set before, and they would overwrite
    // the quality and coding choices, so those come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    // Clamps, then rounds to the nearest step: 0.5 becomes 128 and 1.2 becomes 255.
    const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Color& c = image.pixels[static_cast<size_t>(y) * image.width + x];
            row[3 * x] = byte(c.r), row[3 * x + 1] = byte(c.g), row[3 * x + 2] = byte(c.b);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // libjpeg leaves the file open, so it is closed here, after jpeg_finish_compress has written
    // the last data.
    return std::fclose(file) == 0;
}

// One scene's colours and sun. Positions and the radius are fractions of the picture's width, also
// vertically: a sunY of 0.34 is about 348 pixels down in a picture 1024 wide. The ridges go from
// farthest to nearest.
struct Mood {
    Color zenith, horizon, sun;
    float sunX, sunY, sunRadius;
    Color ridges[3];
    uint32_t seed;
};

// Sky, sun and three mountain ridges above a horizon; coordinates in 0..1 of the width.
Color landscapeAbove(const Mood& m, float x, float y, float horizon) {
    const float t = smoothstep(0.0f, horizon, y);
    // Squaring t holds the zenith colour longer: where t is 0.5, only a quarter of the horizon
    // colour is mixed in.
    Color c = mix(m.zenith, m.horizon, t * t);
    const float dx = x - m.sunX, dy = y - m.sunY, d = std::sqrt(dx * dx + dy * dy);
    // A bell-shaped glow round the sun, with a spread of about 0.11 of the width.
    c = add(c, scale(m.sun, 0.55f * std::exp(-d * d / (2 * 0.012f))));
    if (d < m.sunRadius) c = mix(c, m.sun, smoothstep(m.sunRadius, m.sunRadius * 0.92f, d));
    // Cloud bands drift across the upper sky.
    const float cloud = smoothstep(0.55f, 0.8f, fractal(x * 5, y * 14, m.seed + 40, 4)) * (1 - t);
    c = mix(c, add(m.horizon, Color{0.1f, 0.1f, 0.1f}), cloud * 0.5f);
    for (int layer = 0; layer < 3; ++layer) {
        // y grows downward, so each later ridge starts 0.05 lower and is painted over the ones
        // behind it.
        const float base = horizon - 0.16f + 0.05f * layer;
        const float ridge = base + 0.05f * std::sin(x * (5 + 3 * layer) + layer * 1.7f) +
                            0.07f * (fractal(x * (3 + 2 * layer), layer * 3.1f, m.seed + layer, 5) - 0.5f);
        if (y > ridge && y < horizon) {
            const float shade = 0.85f + 0.3f * fractal(x * 30, y * 30, m.seed + 9 + layer, 3);
            // Haze lets what lies behind show through: 24% at the crest of the farthest ridge, 12%
            // at the middle one, none at the nearest. It thins downward. A crest is less than 0.25
            // above the horizon, so the last factor stays positive.
            c = mix(scale(m.ridges[layer], shade), c, 0.12f * (2 - layer) * (1 - (y - ridge) * 3));
        }
    }
    return c;
}

Image lake(const Mood& m, int w, int h) {
    Image image(w, h);
    // Both axes are divided by the width, which keeps the sun round. At 4 to 3, aspect is 0.75 and
    // the horizon lies at 0.51.
    const float aspect = static_cast<float>(h) / w, horizon = 0.68f * aspect;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const float x = (px + 0.5f) / w, y = (py + 0.5f) / w;
            if (y < horizon) {
                image.at(px, py) = landscapeAbove(m, x, y, horizon);
                continue;
            }
            // Mirror the scene in gently moving water, darker and bluer with depth.
            const float depth = (y - horizon) / (aspect - horizon);
            // The divisor grows with depth, so ripples are tight near the horizon and up to seven
            // times longer at the bottom edge.
            const float wave =
                0.004f * std::sin(y * 900 / (1 + 6 * depth)) + 0.01f * (fractal(x * 8, y * 60, m.seed + 77, 3) - 0.5f);
            // Reflects y about the horizon: with the horizon at 0.51, water at 0.6 shows the scene
            // at 0.42. The wave shifts only x, so the reflection wavers sideways.
            const Color mirrored = landscapeAbove(m, x + wave, std::max(0.0f, 2 * horizon - y), horizon);
            image.at(px, py) = mix(scale(mirrored, 0.8f), Color{0.05f, 0.12f, 0.2f}, 0.25f + 0.45f * depth);
        }
    return image;
}

// Rounded stones on wet sand, lit from the upper left, each with its soft shadow.
Image pebbles(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float grain = fractal(x * 0.05f, y * 0.05f, 5, 4) * 0.25f + hash(x, y, 9) * 0.06f;
            image.at(x, y) = scale(Color{0.78f, 0.69f, 0.55f}, 0.82f + grain);
        }
    const Color stones[] = {{0.45f, 0.45f, 0.47f}, {0.62f, 0.55f, 0.48f}, {0.32f, 0.35f, 0.4f},
                            {0.7f, 0.66f, 0.6f},   {0.5f, 0.38f, 0.3f},   {0.25f, 0.27f, 0.26f}};
    // One stone to a grid cell; 1024 pixels give cells of 93. The width must be at least 11, since
    // the loops below divide by cell.
    const int cell = w / 11;
    // Nearly of length 1, so lambert stays at about 1 or less. Negative x and y point to the upper
    // left, as y grows downward.
    const float light[3] = {-0.45f, -0.55f, 0.7f};
    // All shadows are laid down before the first stone, so they darken the sand and never a
    // neighbouring stone. The grid goes past each edge so that stones centred outside still reach
    // in.
    for (int pass = 0; pass < 2; ++pass)
        for (int gy = -1; gy <= h / cell + 1; ++gy)
            for (int gx = -1; gx <= w / cell + 1; ++gx) {
                // A stone's place and shape come from hashes of its cell, so both passes see the
                // same stone without storing it. The centre keeps to the middle 60% of the cell.
                const float cx = (gx + 0.2f + 0.6f * hash(gx, gy, 1)) * cell,
                            cy = (gy + 0.2f + 0.6f * hash(gx, gy, 2)) * cell;
                const float rx = cell * (0.32f + 0.16f * hash(gx, gy, 3)),
                            ry = cell * (0.25f + 0.15f * hash(gx, gy, 4));
                const float angle = 3.14159f * hash(gx, gy, 5), ca = std::cos(angle), sa = std::sin(angle);
                // hash can return exactly 1; 5.99 then gives 5, the last of the six colours, where
                // a factor of 6 would run past the array.
                const Color stone = stones[static_cast<int>(hash(gx, gy, 6) * 5.99f)];
                const float sx = pass == 0 ? 0.18f * cell : 0, sy = pass == 0 ? 0.22f * cell : 0;
                const int x0 = std::max(0, static_cast<int>(cx + sx - rx - 4)),
                          x1 = std::min(w - 1, static_cast<int>(cx + sx + rx + 4));
                const int y0 = std::max(0, static_cast<int>(cy + sy - rx - 4)),
                          y1 = std::min(h - 1, static_cast<int>(cy + sy + rx + 4));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const float dx = x - cx - sx, dy = y - cy - sy;
                        // Turns the pixel into the stone's own axes and divides by its radii, so
                        // the outline lies at r2 = 1 whatever the angle and size.
                        const float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
                        const float r2 = u * u + v * v;
                        if (pass == 0) {  // shadow, softened at its rim
                            if (r2 < 1.3f)
                                image.at(x, y) = scale(image.at(x, y), 0.62f + 0.38f * smoothstep(0.7f, 1.3f, r2));
                            continue;
                        }
                        if (r2 >= 1) continue;
                        // Treats the stone as a dome: z is 1 at the centre and falls to 0 at the
                        // rim.
                        const float z = std::sqrt(1 - r2);
                        // Turns the surface direction back into picture axes; otherwise the light
                        // would seem to rotate with each stone.
                        const float nx = u * ca - v * sa, ny = u * sa + v * ca;
                        const float lambert = std::max(0.0f, nx * light[0] + ny * light[1] + z * light[2]);
                        // The high power keeps the gloss to a small spot: at a lambert of 0.9 it
                        // adds only about 0.03, against 0.35 at 1.
                        const float highlight = std::pow(std::max(0.0f, lambert), 24.0f) * 0.35f;
                        const float speckle = 0.9f + 0.2f * fractal(x * 0.2f, y * 0.2f, 11 + gx * 7 + gy, 3);
                        const Color lit = add(scale(stone, (0.35f + 0.75f * lambert) * speckle),
                                              Color{highlight, highlight, highlight});
                        // Blends the outermost edge, r2 from 0.94 to 1, with what is already
                        // there, so the outline is not jagged.
                        image.at(x, y) = mix(image.at(x, y), lit, smoothstep(1.0f, 0.94f, r2));
                    }
            }
    return image;
}

const Mood kSunset{{0.10f, 0.16f, 0.38f},
                   {0.98f, 0.62f, 0.36f},
                   {1.0f, 0.86f, 0.6f},
                   0.66f,
                   0.34f,
                   0.035f,
                   {{0.42f, 0.32f, 0.42f}, {0.28f, 0.2f, 0.3f}, {0.14f, 0.1f, 0.16f}},
                   3};
const Mood kDay{{0.22f, 0.45f, 0.82f},
                {0.78f, 0.88f, 0.96f},
                {1.0f, 1.0f, 0.92f},
                0.25f,
                0.12f,
                0.03f,
                {{0.5f, 0.6f, 0.7f}, {0.3f, 0.45f, 0.35f}, {0.16f, 0.3f, 0.16f}},
                21};

// Writes both previews first, because buildTree then collects the folder they lie in. Returns the
// program's exit code.
int writePack(const std::string& packFile, const std::string& work) {
    const std::filesystem::path folder = std::filesystem::path(work) / "pack";
    std::filesystem::create_directories(folder);
    if (!writeJpeg(lake(kSunset, 1024, 768), (folder / "image1.jpg").string()) ||
        !writeJpeg(pebbles(1024, 768), (folder / "image2.jpg").string())) {
        std::fprintf(stderr, "make_pictures: cannot write the previews in %s\n", folder.c_str());
        return 1;
    }
    coms::PackFile pack;
    // An empty tree counts as a failure, so no pack is written without pictures.
    if (pack.buildTree(folder.c_str()) == 0 || !pack.write(packFile.c_str())) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", packFile.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Exit codes are 0 when written, 1 when a file could not be written and 2 for wrong arguments.
// argc includes the program's name, so pack with its two paths makes 4.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return writePack(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "sample") == 0) {
        std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path());
        if (writeJpeg(lake(kDay, 1600, 1200), argv[2])) return 0;
        std::fprintf(stderr, "make_pictures: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "usage: make_pictures pack PACK_FILE WORK_FOLDER | sample JPEG_FILE\n");
    return 2;
}
