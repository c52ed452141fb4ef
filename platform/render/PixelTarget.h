// Memory a frame is drawn into on the CPU: a window's pixels, or a buffer of one's own.
//
// Each pixel is a 32-bit 0x00RRGGBB value in the machine's byte order (what X11's 24-bit
// TrueColor images and SDL's RGB888 surfaces hold); its top byte means nothing. Rows run top
// down, pitchBytes apart. Null pixels: no target.
#pragma once

#include <cstdint>

namespace platform::render {

struct PixelTarget {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitchBytes = 0;
};

}  // namespace platform::render
