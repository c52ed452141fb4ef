// Fixtures the picture tests make themselves: pictures and their files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "screensaver/loaders/Picture.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

namespace watertest {

using testsupport::readBytes;
using testsupport::writeBytes;

// Makes pictures in code and turns them into file bytes for the decoders to read. solid and
// speckled fill unpadded top-down RGB rows; bmp24 writes these as a bitmap through put16 and
// put32, while jpegOf saves a PPM and runs the external cjpeg on it.
inline screensaver::Picture solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    screensaver::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t{w} * h * 3);
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

// Every pixel different from its neighbours, so a shift by one shows.
inline screensaver::Picture speckled(uint32_t w, uint32_t h) {
    screensaver::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t{w} * h * 3);
    // A fixed seed gives the same picture on every run; the unsigned arithmetic simply wraps.
    uint32_t state = 12345;
    for (auto& byte : p.rgb) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so a higher byte is taken.
        byte = static_cast<uint8_t>(state >> 16);
    }
    return p;
}

// Low byte first; bits above 16 are dropped.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 24-bit bottom-up bitmap file of the picture.
inline std::vector<uint8_t> bmp24(const screensaver::Picture& p) {
    // Rounds up to a multiple of 4: width 5 gives 15, then 16.
    const uint32_t stride = (p.width * 3 + 3) & ~3u;
    std::vector<uint8_t> b = {'B', 'M'};
    put32(b, 54 + stride * p.height);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, p.width);
    put32(b, p.height);
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    // Tests before decrementing, so the unsigned counter ends after row 0.
    for (uint32_t y = p.height; y-- > 0;) {
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.rgb[(size_t{y} * p.width + x) * 3];
            b.insert(b.end(), {px[2], px[1], px[0]});
        }
        b.resize(b.size() + (stride - p.width * 3), 0);
    }
    return b;
}

inline void writeBmp(const std::string& path, const screensaver::Picture& p) { writeBytes(path, bmp24(p)); }

// A JPEG made by cjpeg from a PPM of the picture; extra cjpeg options may follow.
inline std::vector<uint8_t> jpegOf(const screensaver::Picture& p, const testsupport::TempFolder& dir,
                                   const std::string& options = "-quality 95") {
    // Fixed names, so a later call with the same folder overwrites both files.
    const std::string ppm = dir / "source.ppm", jpg = dir / "out.jpg";
    {
        // The inner block closes the stream, so the PPM is complete before cjpeg opens it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << p.width << " " << p.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    }
    const std::string command = "cjpeg " + options + " -outfile '" + jpg + "' '" + ppm + "'";
    // A failed command gives empty data, which the decoding tests then report.
    if (std::system(command.c_str()) != 0) return {};
    return readBytes(jpg);
}

}  // namespace watertest
