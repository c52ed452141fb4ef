/*
 * Turns bitmap bytes into an RGB picture with its top row first, or into nothing when the header
 * or the pixel data do not hold up. decodeBmp finds the bitmap header and the pixel position, and
 * readHeader must succeed before the rest runs, because the palette, row and run-length code rely
 * on the formats and sizes it has accepted. Uncompressed rows are measured against the data and
 * then converted, while run-length data is walked twice, first as a check and then to paint.
 */
#include "screensaver/loaders/DecodeBmp.h"

#include <array>
#include <bit>

namespace screensaver {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Little-endian, without a bounds check: the caller must have made sure the bytes are there.
uint16_t read16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t read32(std::span<const uint8_t> b, size_t at) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 as a
    // signed int would run into the sign bit.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Header {
    uint32_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = kRgb;
    std::array<uint32_t, 3> masks{};  // red, green, blue
    size_t tableAt = 0;               // colour table position
    uint32_t tableEntries = 0;
    uint32_t entrySize = 4;
};

bool readHeader(std::span<const uint8_t> b, size_t at, Header& h) {
    if (b.size() < at + 4) return false;
    const uint32_t size = read32(b, at);
    int64_t width = 0, height = 0;
    uint32_t colorsUsed = 0;
    if (size == 12) {
        if (b.size() < at + 12) return false;
        width = read16(b, at + 4);
        height = read16(b, at + 6);
        h.bitsPerPixel = read16(b, at + 10);
        h.entrySize = 3;
        h.tableAt = at + 12;
    } else if (size == 40 || size == 56 || size == 108 || size == 124) {
        if (b.size() < at + size) return false;
        width = static_cast<int32_t>(read32(b, at + 4));
        height = static_cast<int32_t>(read32(b, at + 8));
        h.bitsPerPixel = read16(b, at + 14);
        h.compression = read32(b, at + 16);
        colorsUsed = read32(b, at + 32);
        h.tableAt = at + size;
        if (h.compression == kBitFields) {
            // The masks start 40 bytes in either way: inside the longer headers, or just after the
            // short one, where their 12 bytes push the colour table back.
            size_t masksAt = at + 40;
            if (size == 40) {  // the masks follow the short header
                if (b.size() < at + 52) return false;
                h.tableAt += 12;
            }
            for (size_t i = 0; i < 3; ++i) h.masks[i] = read32(b, masksAt + 4 * i);
        }
    } else {
        return false;
    }
    // Held in 64 bits, even the lowest 32-bit height, -2147483648, can be negated without
    // overflow.
    if (height < 0) {
        h.topDown = true;
        height = -height;
    }
    if (width <= 0 || !pictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) return false;
    h.width = static_cast<uint32_t>(width);
    h.height = static_cast<uint32_t>(height);

    const uint32_t bpp = h.bitsPerPixel;
    const bool valid =
        (h.compression == kRgb && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) ||
        (h.compression == kRle8 && bpp == 8) || (h.compression == kRle4 && bpp == 4) ||
        (h.compression == kBitFields && (bpp == 16 || bpp == 32));
    if (!valid || (h.topDown && (h.compression == kRle8 || h.compression == kRle4))) return false;
    if (h.compression == kBitFields && (h.masks[0] == 0 && h.masks[1] == 0 && h.masks[2] == 0)) return false;

    // A count of 0 stands for the full table: 256 entries at 8 bits, 16 at 4, none above 8.
    h.tableEntries = colorsUsed != 0 ? colorsUsed : (bpp <= 8 ? 1u << bpp : 0u);
    if (h.tableEntries > 65536) return false;
    // readPalette skips the table for deeper pixels, so one that runs past the data is refused
    // only up to 8 bits.
    return b.size() >= h.tableAt + static_cast<size_t>(h.tableEntries) * h.entrySize || bpp > 8;
}

std::array<Rgb, 256> readPalette(std::span<const uint8_t> b, const Header& h) {
    // All 256 slots exist and start black, so an index byte is in range even when the bitmap
    // brings fewer colours.
    std::array<Rgb, 256> palette{};
    if (h.bitsPerPixel > 8) return palette;
    const uint32_t entries = std::min<uint32_t>(h.tableEntries, 256);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t at = h.tableAt + static_cast<size_t>(i) * h.entrySize;
        palette[i] = {b[at + 2], b[at + 1], b[at]};
    }
    return palette;
}

// Moves the masked bits down and scales them to 0..255 with rounding. Under mask 0x7C00 the shift
// is 10 and the width 5 bits, so a field of 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
// Wider fields keep their top 8 bits. An empty mask returns first, which keeps the division from
// meeting a zero max.
uint8_t maskedChannel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t v = (value & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

void putPixel(Picture& p, uint32_t x, uint32_t row, Rgb c) {
    uint8_t* out = &p.rgb[(static_cast<size_t>(row) * p.width + x) * 3];
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

Rgb uncompressedPixel(const uint8_t* row, uint32_t x, const Header& h, const std::array<Rgb, 256>& palette) {
    switch (h.bitsPerPixel) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return palette[row[x / 8] >> (7 - x % 8) & 1];
    case 4: return palette[row[x / 2] >> (x % 2 ? 0 : 4) & 0xF];
    case 8: return palette[row[x]];
    case 16: {
        const uint32_t v = static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
        if (h.compression == kBitFields)
            return {maskedChannel(v, h.masks[0]), maskedChannel(v, h.masks[1]), maskedChannel(v, h.masks[2])};
        return {maskedChannel(v, 0x7C00), maskedChannel(v, 0x03E0), maskedChannel(v, 0x001F)};
    }
    case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    default: {
        const uint8_t* p = row + 4 * x;
        if (h.compression == kBitFields) {
            const uint32_t v = static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
            return {maskedChannel(v, h.masks[0]), maskedChannel(v, h.masks[1]), maskedChannel(v, h.masks[2])};
        }
        return {p[2], p[1], p[0]};
    }
    }
}

std::optional<Picture> decodeUncompressed(std::span<const uint8_t> b, size_t pixelsAt, const Header& h) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes.
    const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bitsPerPixel + 31) / 32 * 4;
    // The offset is compared first so that the subtraction cannot wrap; passing both tests puts
    // the rows read below inside the data.
    if (pixelsAt > b.size() || stride * h.height > b.size() - pixelsAt) return std::nullopt;
    const std::array<Rgb, 256> palette = readPalette(b, h);
    Picture picture;
    picture.width = h.width;
    picture.height = h.height;
    picture.rgb.resize(static_cast<size_t>(h.width) * h.height * 3);
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* row = b.data() + pixelsAt + stride * y;
        const uint32_t target = h.topDown ? y : h.height - 1 - y;
        for (uint32_t x = 0; x < h.width; ++x) putPixel(picture, x, target, uncompressedPixel(row, x, h, palette));
    }
    return picture;
}

// Run-length data: runs, end of line, end of bitmap, delta moves and absolute stretches
// (padded to 16 bits); rows run bottom-up. Walks the codes, painting into `picture` when
// given one (skipped pixels stay black). True when the codes end the bitmap (end code or
// past the last row) within the data.
bool walkRle(std::span<const uint8_t> b, size_t at, const Header& h, const std::array<Rgb, 256>& palette,
             Picture* picture) {
    const bool four = h.compression == kRle4;
    uint64_t x = 0, y = 0;
    // x advances even when nothing is painted, so pixels beyond the right edge are dropped and not
    // wrapped onto the next row.
    const auto emit = [&](uint8_t index) {
        if (picture != nullptr && x < h.width && y < h.height)
            putPixel(*picture, static_cast<uint32_t>(x), static_cast<uint32_t>(h.height - 1 - y), palette[index]);
        ++x;
    };
    while (y < h.height) {
        if (at + 1 >= b.size()) return false;
        const uint8_t count = b[at], value = b[at + 1];
        at += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of the byte, high half first: count 5 with
            // 0xAB gives A, B, A, B, A.
            for (uint32_t i = 0; i < count; ++i) emit(four ? (i % 2 ? value & 0xF : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 1 >= b.size()) return false;
            // The move may leave the bitmap: emit then paints nothing, and a y past the last row
            // ends the loop as a success.
            x += b[at];
            y += b[at + 1];
            at += 2;
        } else {
            // Five 4-bit pixels take 3 bytes, and the padding makes the position advance by 4. The
            // pad byte itself is not required here; if the data stops before it, the next pass of
            // the loop fails.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (at + bytes > b.size()) return false;
            for (uint32_t i = 0; i < value; ++i)
                emit(four ? (i % 2 ? b[at + i / 2] & 0xF : b[at + i / 2] >> 4) : b[at + i]);
            at += bytes + (bytes % 2);
        }
    }
    return true;
}

// The codes are checked whole before the picture is allocated, so a short stream that
// claims a large bitmap costs nothing.
std::optional<Picture> decodeRle(std::span<const uint8_t> b, size_t pixelsAt, const Header& h) {
    const std::array<Rgb, 256> palette = readPalette(b, h);
    if (pixelsAt >= b.size() || !walkRle(b, pixelsAt, h, palette, nullptr)) return std::nullopt;
    Picture picture;
    picture.width = h.width;
    picture.height = h.height;
    picture.rgb.assign(static_cast<size_t>(h.width) * h.height * 3, 0);
    walkRle(b, pixelsAt, h, palette, &picture);
    return picture;
}

}  // namespace

std::optional<Picture> decodeBmp(std::span<const uint8_t> bytes) {
    size_t headerAt = 0;
    std::optional<uint32_t> pixelOffset;
    // The packed form cannot be taken for a file, because none of the header sizes readHeader
    // accepts begins with the byte 'B' (66).
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (bytes.size() < 14) return std::nullopt;
        pixelOffset = read32(bytes, 10);
        headerAt = 14;
    }
    Header header;
    if (!readHeader(bytes, headerAt, header)) return std::nullopt;
    // A stored offset is used as it stands and checked by the decoders. The packed form works it
    // out: a 40-byte header and 256 four-byte entries put the pixels at 1064.
    const size_t pixelsAt = pixelOffset ? *pixelOffset
                                        : header.tableAt + static_cast<size_t>(header.tableEntries) * header.entrySize;
    if (header.compression == kRle8 || header.compression == kRle4) return decodeRle(bytes, pixelsAt, header);
    return decodeUncompressed(bytes, pixelsAt, header);
}

}  // namespace screensaver
