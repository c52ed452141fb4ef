// The pieces of bench/pictures/big-photos.sh, one per command:
//
//   bench_big_photo ppm W H            a photo-like picture of W x H as PPM on standard output
//   bench_big_photo decode FILE W H    FILE loaded as the show loads it for a W x H screen
//                                      (decoded at a reduced scale, shrunk to fit): prints the
//                                      milliseconds, the decoded and the fitted size
//   bench_big_photo show FILE          the scene of a 1920 x 1080 screen on the CPU device, its
//                                      frames paced to 60 Hz, FILE the first picture after the
//                                      desktop: prints when FILE was on the device and the
//                                      longest gap between frames until then
//
// Peak memory is measured around the process by the script.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/soft/SoftRenderDevice.h"
#include "screensaver/loaders/LoadPicture.h"
#include "screensaver/loaders/ShrinkPicture.h"
#include "screensaver/scene/LightState.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/scene/SceneDevice.h"
#include "screensaver/scene/WaterScene.h"

namespace {

using namespace screensaver;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Smooth light and shade with fine grain over it, as a photo has: JPEG spends about as many
// bits on it as on a camera's picture.
int writePpm(uint32_t width, uint32_t height) {
    std::printf("P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> row(size_t{width} * 3);
    uint32_t grain = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>(grain >> 28) - 8;
            const int light = static_cast<int>((x * 160ull) / width + (y * 80ull) / height);
            row[3 * x] = static_cast<uint8_t>(std::clamp(light + noise + 10, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(light / 2 + noise + 60, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(200 - light / 2 + noise, 0, 255));
        }
        if (std::fwrite(row.data(), 1, row.size(), stdout) != row.size()) return 1;
    }
    return 0;
}

int decode(const std::string& file, uint32_t width, uint32_t height) {
    const auto start = Clock::now();
    PictureResult picture = loadPicture(file, width, height);
    if (!picture) {
        std::fprintf(stderr, "%s %s\n", file.c_str(), picture.problem.c_str());
        return 1;
    }
    const uint32_t decodedWidth = picture->width, decodedHeight = picture->height;
    shrinkToFit(*picture, width, height);
    std::printf("ms %.1f decoded %ux%u fitted %ux%u\n", millisecondsSince(start), decodedWidth, decodedHeight,
                picture->width, picture->height);
    return 0;
}

int show(const std::string& file) {
    constexpr int kWidth = 1920, kHeight = 1080;
    const platform::render::DeviceSize size{kWidth, kHeight, kWidth, kHeight};
    auto device = platform::render::SoftRenderDevice::create(size);
    if (!device) return 1;
    LightState light;
    prepareSceneDevice(*device, light);
    WaterScene scene([](Picture& desktop) {
        desktop.width = kWidth;
        desktop.height = kHeight;
        desktop.rgb.assign(size_t{kWidth} * kHeight * 3, 90);
        return true;
    });
    const std::string list = file + '\0' + '\0';
    scene.init(list, false, WaterSettings{});
    const auto refresh = std::chrono::microseconds(16667);
    const auto start = Clock::now();
    scene.restore(device.get(), false);
    auto deadline = Clock::now();
    auto previous = deadline;
    double longestGap = 0;
    int frames = 0, lateByARefresh = 0;
    while (!scene.nextPictureReady() && millisecondsSince(start) < 30000) {
        drawSceneFrame(*device, &scene, light, 1.0f / 60);
        device->finish();
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - previous).count();
        if (frames > 0) {
            longestGap = std::max(longestGap, gap);
            lateByARefresh += gap > 2 * 16.667;
        }
        previous = now;
        ++frames;
        deadline += refresh;
        std::this_thread::sleep_until(deadline);
    }
    if (!scene.nextPictureReady() || scene.backSlot()->source() != file) {
        std::fprintf(stderr, "%s did not arrive\n", file.c_str());
        return 1;
    }
    std::printf("on-device-ms %.0f frames %d longest-frame-gap-ms %.1f late-by-a-refresh %d\n",
                millisecondsSince(start), frames, longestGap, lateByARefresh);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto number = [&](size_t i) { return static_cast<uint32_t>(std::strtoul(args[i].c_str(), nullptr, 10)); };
    if (args.size() == 3 && args[0] == "ppm") return writePpm(number(1), number(2));
    if (args.size() == 4 && args[0] == "decode") return decode(args[1], number(2), number(3));
    if (args.size() == 2 && args[0] == "show") return show(args[1]);
    std::fprintf(stderr, "usage: bench_big_photo ppm W H | decode FILE W H | show FILE\n");
    return 2;
}
