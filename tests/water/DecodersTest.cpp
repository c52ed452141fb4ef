// Bitmap and JPEG decoding on fixtures made here, hostile headers included.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "Fixtures.h"
#include "screensaver/loaders/DecodeBmp.h"
#include "screensaver/loaders/DecodeJpeg.h"
#include "screensaver/loaders/Orientation.h"

namespace screensaver {
namespace {

using watertest::put16;
using watertest::put32;
using Rgb = std::array<uint8_t, 3>;

// Colours are kept as red, green, blue; encodeBmp turns them round for the file. Four entries
// cover the results 0 to 3 of indexAt.
const std::vector<Rgb> kPalette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{200, 30, 40}, Rgb{10, 160, 220}};

// The defaults give a 24-bit bitmap of 5 x 3: rows of 15 bytes padded to 16, so 48 bytes of
// pixels. Designated initialisers must name the fields in the order declared here.
struct BmpSpec {
    // A negative height marks rows stored top-down; packRows takes its absolute value, but must
    // still be told the row order through topDown.
    int32_t width = 5, height = 3;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<Rgb> palette = {};
    std::vector<uint32_t> masks = {};  // bit fields after a 40-byte header
    bool fileForm = true;
    bool core = false;  // 12-byte header
};

// Header (file form or packed), colour table, then `pixels` as given.
std::vector<uint8_t> encodeBmp(const BmpSpec& s, const std::vector<uint8_t>& pixels) {
    // The header and colour table are built first because the file header, written in front of
    // them, holds their total size.
    std::vector<uint8_t> dib;
    if (s.core) {
        put32(dib, 12);
        put16(dib, static_cast<uint16_t>(s.width));
        put16(dib, static_cast<uint16_t>(s.height));
        put16(dib, 1);
        put16(dib, s.bpp);
    } else {
        put32(dib, 40);
        put32(dib, static_cast<uint32_t>(s.width));
        put32(dib, static_cast<uint32_t>(s.height));
        put16(dib, 1);
        put16(dib, s.bpp);
        put32(dib, s.compression);
        put32(dib, static_cast<uint32_t>(pixels.size()));
        put32(dib, 2835);
        put32(dib, 2835);
        put32(dib, s.colorsUsed);
        put32(dib, 0);
        for (uint32_t m : s.masks) put32(dib, m);
    }
    // Zero in colorsUsed stands for a full table: 4 bits give 16 entries, or 4 entries when
    // colorsUsed is 4. Above 8 bits no table is written.
    const size_t entries = s.bpp <= 8 ? (s.colorsUsed ? s.colorsUsed : 1u << s.bpp) : 0;
    for (size_t i = 0; i < entries; ++i) {
        // Entries beyond the given palette are filled with black, so the table has the length the
        // header announces and the pixels start where a reader expects them.
        const Rgb c = i < s.palette.size() ? s.palette[i] : Rgb{0, 0, 0};
        // Table entries are stored blue first: three bytes after the 12-byte header, four with a
        // zero filler after the 40-byte one.
        dib.insert(dib.end(), {c[2], c[1], c[0]});
        if (!s.core) dib.push_back(0);
    }
    std::vector<uint8_t> out;
    if (s.fileForm) {
        out = {'B', 'M'};
        // For the default spec this is 14 + 40 + 48 = 102 bytes, and the pixel offset written
        // below is 54.
        put32(out, static_cast<uint32_t>(14 + dib.size() + pixels.size()));
        put32(out, 0);
        put32(out, static_cast<uint32_t>(14 + dib.size()));
    }
    out.insert(out.end(), dib.begin(), dib.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Rows in file order (bottom-up unless topDown), each value packed at bpp bits, padded to 4.
std::vector<uint8_t> packRows(const BmpSpec& s, bool topDown, const std::function<uint32_t(int, int)>& value) {
    const int h = std::abs(s.height);
    // Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, 16 bytes. At 1 bit the same 5 pixels take 4 bytes.
    const size_t stride = (size_t(s.width) * s.bpp + 31) / 32 * 4;
    std::vector<uint8_t> out(stride * h, 0);
    for (int fileRow = 0; fileRow < h; ++fileRow) {
        // With three rows stored bottom-up, file row 0 holds y = 2 and file row 2 holds y = 0.
        const int y = topDown ? fileRow : h - 1 - fileRow;
        uint8_t* row = &out[stride * fileRow];
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = value(x, y);
            switch (s.bpp) {
            // The leftmost pixel sits in the highest bit, and in the high nibble at 4 bits. Values
            // are ORed into zeroed bytes, so each must fit its depth or it spills into a
            // neighbour.
            case 1: row[x / 8] |= static_cast<uint8_t>(v << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4); break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            // Copying the low bytes of v relies on a little-endian host; at 24 bits the blue in
            // bits 0 to 7 is stored first.
            case 16: std::memcpy(row + 2 * x, &v, 2); break;
            case 24: std::memcpy(row + 3 * x, &v, 3); break;
            case 32: std::memcpy(row + 4 * x, &v, 4); break;
            }
        }
    }
    return out;
}

// Works for any result with has_value and a pointer to width, height and rgb. The ASSERTs come
// first because the loop dereferences p and indexes rgb by the expected size; a failed one leaves
// this helper, not the calling test.
template <typename Result>
void expectPicture(const Result& p, int w, int h, const std::function<Rgb(int, int)>& expected) {
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->width, uint32_t(w));
    ASSERT_EQ(p->height, uint32_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Decoded pixels are expected top row first, three bytes each, with no padding between
            // rows.
            const uint8_t* px = &p->rgb[(size_t(y) * w + x) * 3];
            EXPECT_EQ((Rgb{px[0], px[1], px[2]}), expected(x, y)) << x << "," << y;
        }
}

// Row 0 reads 0, 1, 2, 3, 0 and row 1 reads 2, 3, 0, 1, 2.
int indexAt(int x, int y) { return (x + 2 * y) % 4; }
// Stays within a byte for the 5 x 3 pictures: (4, 2) gives 200, 200, 95. Green depends on y alone,
// so rows in the wrong order show up.
Rgb colorAt(int x, int y) { return Rgb{uint8_t(x * 50), uint8_t(y * 100), uint8_t(255 - x * 40)}; }

TEST(DecodeBmp, IndexedDepthsWithOddWidthsAndBothHeaderForms) {
    struct Case {
        const char* what;
        BmpSpec spec;
        // Limits the index to what the depth can hold; at 1 bit just 0 and 1 fit.
        int modulo;
    };
    // The short 4-bit table moves the pixels to offset 14 + 40 + 16 = 70. Packed bitmaps carry no
    // pixel offset, so the decoder has to derive it: 40 + 256 * 4 = 1064 after the long header, 12
    // + 256 * 3 = 780 after the core one.
    const Case cases[] = {
        {"1 bit", {.bpp = 1, .palette = kPalette}, 2},
        {"4 bit, 4 colours used", {.bpp = 4, .colorsUsed = 4, .palette = kPalette}, 4},
        {"8 bit, full table", {.bpp = 8, .palette = kPalette}, 4},
        {"8 bit packed", {.bpp = 8, .palette = kPalette, .fileForm = false}, 4},
        {"8 bit core header", {.bpp = 8, .palette = kPalette, .fileForm = false, .core = true}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto index = [&](int x, int y) { return static_cast<uint32_t>(indexAt(x, y) % c.modulo); };
        // The same spec must go to both helpers, since one takes the row layout from it and the
        // other the header that describes that layout.
        const auto bytes = encodeBmp(c.spec, packRows(c.spec, false, index));
        expectPicture(decodeBmp(bytes), 5, 3, [&](int x, int y) { return kPalette[index(x, y)]; });
    }
}

TEST(DecodeBmp, DirectColourDepthsAndTopDownRows) {
    // Blue goes in the low byte. At 32 bits the fourth byte stays zero, and the picture is still
    // expected in full colour.
    const auto bgr = [](int x, int y) {
        const Rgb c = colorAt(x, y);
        return uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16;
    };
    BmpSpec s24;
    expectPicture(decodeBmp(encodeBmp(s24, packRows(s24, false, bgr))), 5, 3, colorAt);
    BmpSpec s32{.bpp = 32};
    expectPicture(decodeBmp(encodeBmp(s32, packRows(s32, false, bgr))), 5, 3, colorAt);
    BmpSpec topDown{.height = -3};
    expectPicture(decodeBmp(encodeBmp(topDown, packRows(topDown, true, bgr))), 5, 3, colorAt);

    // 16 bits: 5-5-5 by default, any masks with bit fields (here 5-6-5).
    const auto five = [](uint8_t v) { return uint8_t((v >> 3) << 3 | (v >> 3) >> 2); };
    BmpSpec s16{.bpp = 16};
    const auto rgb555 = [](int x, int y) {
        const Rgb c = colorAt(x, y);
        return uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 3);
    };
    // Five bits are widened to eight by repeating their top bits at the bottom: 200 >> 3 is 25,
    // then 25 << 3 | 25 >> 2 gives 206. The expected colour is therefore the widened one, not
    // colorAt itself.
    expectPicture(decodeBmp(encodeBmp(s16, packRows(s16, false, rgb555))), 5, 3, [&](int x, int y) {
        const Rgb c = colorAt(x, y);
        return Rgb{five(c[0]), five(c[1]), five(c[2])};
    });
    // The three masks add 12 bytes between header and pixels, which moves the pixel offset to 66.
    // Full red in 5 bits and full green in 6 must both scale to 255.
    BmpSpec fields{.bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
    const auto rgb565 = [](int, int) { return uint32_t(31) << 11 | uint32_t(63) << 5 | 0; };
    expectPicture(decodeBmp(encodeBmp(fields, packRows(fields, false, rgb565))), 5, 3, [](int, int) {
        return Rgb{255, 255, 0};
    });
}

TEST(DecodeBmp, RunLengthCodesWithRunsAbsoluteStretchesDeltasAndEnds) {
    // RLE8, 4 x 3, bottom row first: a run; an absolute stretch of 3 (padded) and a run;
    // a delta over two pixels, a run, end of bitmap.
    const std::vector<uint8_t> rle8 = {4, 1, 0, 0, 0, 3, 2, 3, 1, 0, 1, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    // The codes read as: 4 of index 1, end of line; 2, 3, 1 taken literally with a padding byte,
    // then 1 of index 0, end of line; a move of 2 right and 0 up, 2 of index 3, end.
    BmpSpec s8{.width = 4, .height = 3, .bpp = 8, .compression = 1, .palette = kPalette};
    const Rgb black{0, 0, 0};
    // Listed top row first, so the first codes describe the last line here. The two pixels the
    // delta jumps over are expected black.
    const Rgb expected8[3][4] = {{black, black, kPalette[3], kPalette[3]},
                                 {kPalette[2], kPalette[3], kPalette[1], kPalette[0]},
                                 {kPalette[1], kPalette[1], kPalette[1], kPalette[1]}};
    expectPicture(decodeBmp(encodeBmp(s8, rle8)), 4, 3, [&](int x, int y) { return expected8[y][x]; });

    // RLE4, 5 x 2: a run alternating two nibbles; then three absolute nibbles and a run.
    const std::vector<uint8_t> rle4 = {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 2, 0x00, 0, 1};
    // 0x12 repeated over 5 pixels gives 1, 2, 1, 2, 1. The stretch of 3 uses 0x31 and the high
    // nibble of 0x20; its two bytes are already an even count, so no padding byte follows.
    BmpSpec s4{.width = 5, .height = 2, .bpp = 4, .compression = 2, .palette = kPalette};
    const int expected4[2][5] = {{3, 1, 2, 0, 0}, {1, 2, 1, 2, 1}};
    expectPicture(decodeBmp(encodeBmp(s4, rle4)), 5, 2, [&](int x, int y) { return kPalette[expected4[y][x]]; });

    // Codes that stop before the bitmap ends.
    const std::vector<uint8_t> cut(rle8.begin(), rle8.begin() + 8);
    // The 8 bytes end inside the absolute stretch, after two of its three pixels. The decoder must
    // report failure here, not a half-filled picture.
    EXPECT_FALSE(decodeBmp(encodeBmp(s8, cut)));
}

TEST(DecodeBmp, HostileHeadersYieldNoPicture) {
    const auto bgr = [](int, int) { return 0x123456u; };
    BmpSpec good;
    const std::vector<uint8_t> valid = encodeBmp(good, packRows(good, false, bgr));
    // The unpatched bitmap has to decode, otherwise the refusals of its patched copies below would
    // prove nothing.
    ASSERT_TRUE(decodeBmp(valid));
    // Overwrites a little-endian field in a fresh copy, so cases don't add up. Offsets count from
    // the file's start: pixel offset 10, header size 14, width 18, height 22, depth 28,
    // compression 30, colours used 46. The depth is 2 bytes wide; writing 4 would run into the
    // compression field.
    const auto patched = [&](size_t at, uint32_t value, size_t bytes = 4) {
        std::vector<uint8_t> b = valid;
        for (size_t i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // An end of line followed by an end of bitmap: complete codes, so a refusal in the cases using
    // them does not come from data that stop too soon.
    const std::vector<uint8_t> rle = {0, 0, 0, 1};
    // Some cases aim at arithmetic as much as at limits. 4000 rows of 16 bytes need 64000 bytes
    // where 48 exist, INT32_MIN has no positive counterpart in 32 bits, and an offset of
    // 0x7FFFFFF0 lies far beyond the data.
    const Case cases[] = {
        {"empty", {}},
        {"file header only", std::vector<uint8_t>(valid.begin(), valid.begin() + 14)},
        {"header size 64", patched(14, 64)},
        {"zero width", patched(18, 0)},
        {"zero height", patched(22, 0)},
        {"wider than the limit", patched(18, 20000)},
        {"claims 4000 rows with 48 bytes of pixels", patched(22, 4000)},
        {"pixels past the end", patched(10, 0x7FFFFFF0)},
        {"height of INT32_MIN", patched(22, 0x80000000u)},
        {"7 bits per pixel", patched(28, 7, 2)},
        {"unknown compression", patched(30, 9)},
        {"a million colours", patched(46, 1000000)},
        {"top-down run lengths",
         encodeBmp({.width = 4, .height = -3, .bpp = 8, .compression = 1, .palette = kPalette}, rle)},
        {"run lengths at 4 bits for an 8-bit bitmap",
         encodeBmp({.bpp = 8, .compression = 2, .palette = kPalette}, rle)},
        {"bit fields without masks",
         encodeBmp({.bpp = 16, .compression = 3, .masks = {0, 0, 0}}, std::vector<uint8_t>(64))},
        {"RLE claiming 8000 x 8000 in 2 bytes",
         encodeBmp({.width = 8000, .height = 8000, .bpp = 8, .compression = 1, .palette = kPalette}, {0, 0})},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeBmp(c.bytes)) << c.what;
}

// Starts all blue and repaints the left w / 2 columns red; with an odd width the middle column
// would stay blue.
Picture halves(uint32_t w, uint32_t h) {
    Picture p = watertest::solid(w, h, 0, 0, 255);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w / 2; ++x) {
            uint8_t* px = &p.rgb[(size_t(y) * w + x) * 3];
            px[0] = 255;
            px[2] = 0;
        }
    return p;
}

// JPEG is lossy, so each channel may be off by 12. Callers pick points away from the border
// between the colours, where compression blurs most, and must keep x and y inside the picture.
void expectNear(const Picture& p, uint32_t x, uint32_t y, Rgb expected) {
    const uint8_t* px = &p.rgb[(size_t(y) * p.width + x) * 3];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], expected[c], 12) << x << "," << y << " channel " << c;
}

TEST(DecodeJpeg, ColourGreyAndProgressivePictures) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const Picture source = halves(32, 16);
    const auto colour = decodeJpeg(watertest::jpegOf(source, dir));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->width, 32u);
    EXPECT_EQ(colour->height, 16u);
    expectNear(*colour, 4, 8, {255, 0, 0});
    expectNear(*colour, 28, 8, {0, 0, 255});

    const auto progressive = decodeJpeg(watertest::jpegOf(source, dir, "-progressive"));
    ASSERT_TRUE(progressive);
    expectNear(*progressive, 28, 2, {0, 0, 255});

    const auto grey = decodeJpeg(watertest::jpegOf(source, dir, "-grayscale"));
    ASSERT_TRUE(grey);
    // The loop reads three bytes at a time, so the size must be right first. A greyscale JPEG has
    // one component, which must come out repeated in red, green and blue.
    ASSERT_EQ(grey->rgb.size(), 32u * 16 * 3);
    for (size_t i = 0; i < grey->rgb.size(); i += 3) {
        ASSERT_EQ(grey->rgb[i], grey->rgb[i + 1]);
        ASSERT_EQ(grey->rgb[i], grey->rgb[i + 2]);
    }
}

// Offset of the first SOF0/SOF2 segment's height field.
size_t frameSizeField(const std::vector<uint8_t>& jpeg) {
    // Starts after the two-byte start marker. Behind the marker come two length bytes and one
    // precision byte, so the height is at i + 5 and the width at i + 7; the bound keeps all four
    // bytes inside the data.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    // Zero can stand for "not found", as the smallest real offset is 2 + 5 = 7.
    return 0;
}

TEST(DecodeJpeg, DamagedDataYieldsNoPicture) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const std::vector<uint8_t> good = watertest::jpegOf(watertest::speckled(64, 64), dir);
    ASSERT_TRUE(decodeJpeg(good));
    std::vector<uint8_t> huge = good;
    // The offset serves for claims too, since both are copies of good. JPEG stores these fields
    // high byte first.
    const size_t field = frameSizeField(huge);
    ASSERT_NE(field, 0u);
    huge[field] = 0x4E, huge[field + 1] = 0x20, huge[field + 2] = 0x4E, huge[field + 3] = 0x20;  // 20000 x 20000
    std::vector<uint8_t> claims = good;  // 4000 x 4000 with the data of 64 x 64
    claims[field] = 0x0F, claims[field + 1] = 0xA0, claims[field + 2] = 0x0F, claims[field + 3] = 0xA0;
    // A progressive picture would have libjpeg hold every coefficient of the claimed size.
    std::vector<uint8_t> progressive = watertest::jpegOf(watertest::speckled(64, 64), dir, "-progressive");
    const size_t progressiveField = frameSizeField(progressive);
    ASSERT_NE(progressiveField, 0u);
    progressive[progressiveField] = 0x1F, progressive[progressiveField + 1] = 0x40;      // 8000 rows
    progressive[progressiveField + 2] = 0x1F, progressive[progressiveField + 3] = 0x40;  // 8000 columns
    // A tenth of the data is too little to show a picture, unlike the three quarters accepted in
    // the next test; the 200 bytes of 0x55 lack a start marker.
    const std::vector<uint8_t> cases[] = {
        {},
        {0xFF, 0xD8},
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 10),
        std::vector<uint8_t>(200, 0x55),
        huge,
        claims,
        progressive,
    };
    for (const auto& bytes : cases) EXPECT_FALSE(decodeJpeg(bytes)) << bytes.size() << " bytes";
}

// As libjpeg's own file reader: a missing end marker is supplied, and a picture cut short
// shows as far as its data go.
TEST(DecodeJpeg, DataEndingWithoutItsEndMarkerStillShows) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const std::vector<uint8_t> good = watertest::jpegOf(watertest::speckled(64, 64), dir);
    ASSERT_GE(good.size(), 4u);
    // Checks that the last two bytes really are the end marker, so that dropping them below loses
    // no picture data.
    ASSERT_EQ(good[good.size() - 2], 0xFF);
    ASSERT_EQ(good[good.size() - 1], 0xD9);
    const auto whole = decodeJpeg(good);
    ASSERT_TRUE(whole);

    const auto unended = decodeJpeg(std::vector<uint8_t>(good.begin(), good.end() - 2));
    ASSERT_TRUE(unended);
    EXPECT_EQ(unended->rgb, whole->rgb);

    const auto cut = decodeJpeg(std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 3 / 4));
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->width, 64u);
    ASSERT_EQ(cut->height, 64u);
    // 1536 bytes, the first 8 rows: one row of JPEG blocks, which lies well before the cut. The
    // comparison after it makes sure that the cut did cost something further down.
    const size_t firstRows = 8 * 64 * 3;
    EXPECT_TRUE(std::equal(cut->rgb.begin(), cut->rgb.begin() + firstRows, whole->rgb.begin()));
    EXPECT_NE(cut->rgb, whole->rgb);
}

// An APP1 segment with a one-entry IFD holding the orientation, in either byte order.
std::vector<uint8_t> exifSegment(uint16_t orientation, bool bigEndian) {
    // Kept apart from the segment because offsets inside it count from its own first byte, not
    // from the start of the JPEG.
    std::vector<uint8_t> tiff;
    const auto u16 = [&](uint16_t v) {
        if (bigEndian)
            tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    const auto u32 = [&](uint32_t v) {
        if (bigEndian) {
            u16(uint16_t(v >> 16));
            u16(uint16_t(v));
        } else {
            u16(uint16_t(v));
            u16(uint16_t(v >> 16));
        }
    };
    tiff.insert(tiff.end(),
                bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    // The directory follows directly after this 8-byte header. Its single entry is tag 0x0112,
    // type 3 (16-bit), count 1, then the value.
    u32(8);
    u16(1);
    u16(0x0112);
    u16(3);
    u32(1);
    // A 16-bit value fills the first half of the 4-byte value field in either byte order. Writing
    // it through u32 would put it in the second half when big-endian.
    u16(orientation);
    u16(0);
    u32(0);
    std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34. It is high byte
    // first whatever order the TIFF part uses.
    std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

TEST(DecodeJpeg, ExifOrientationStandsThePictureUpright) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const std::vector<uint8_t> plain = watertest::jpegOf(halves(32, 16), dir);  // red left, blue right
    struct Case {
        uint16_t orientation;
        bool bigEndian;
        uint32_t width, height;
        Rgb topLeft, bottomRight;
    };
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    const Case cases[] = {
        {1, false, 32, 16, red, blue}, {2, true, 32, 16, blue, red},  // mirrored
        {3, false, 32, 16, blue, red},                                // upside down
        {6, false, 16, 32, red, blue},                                // turned clockwise: the left half on top
        {8, true, 16, 32, blue, red},                                 // turned anticlockwise: the right half on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        std::vector<uint8_t> jpeg = plain;
        const std::vector<uint8_t> app1 = exifSegment(c.orientation, c.bigEndian);
        // Goes in right behind the two-byte start marker, ahead of the other segments.
        jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
        const auto p = decodeJpeg(jpeg);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        expectNear(*p, 2, 2, c.topLeft);
        expectNear(*p, p->width - 3, p->height - 3, c.bottomRight);
    }
    // A damaged segment changes nothing.
    std::vector<uint8_t> broken = exifSegment(6, false);
    // Cuts off the value field and the link to a next directory, 4 bytes each, so the entry
    // announces an orientation that is no longer there.
    broken.resize(broken.size() - 8);
    // Skips marker and length, so the function gets the data from "Exif" on. The result 1 means
    // stored upright.
    EXPECT_EQ(exifOrientation(std::span<const uint8_t>(broken).subspan(4)), 1);
}

// A large picture is decoded at the smallest eighth that still holds it fitted to the screen,
// the screen's sides turned for a picture stored on its side.
TEST(DecodeJpeg, ALargePictureIsDecodedAtTheSmallestScaleThatHoldsTheScreen) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const std::vector<uint8_t> plain = watertest::jpegOf(halves(1000, 400), dir);  // red left, blue right
    std::vector<uint8_t> onItsSide = plain;
    const std::vector<uint8_t> app1 = exifSegment(6, false);
    onItsSide.insert(onItsSide.begin() + 2, app1.begin(), app1.end());
    struct Case {
        // A reference, so plain and onItsSide must be complete before the table is used and
        // outlive it.
        const std::vector<uint8_t>& jpeg;
        uint32_t fitWidth, fitHeight, width, height;
    };
    // For 300 x 300, 2/8 would give 250 x 100, less than the fitted 300 x 120, hence 3/8. The 400
    // x 1000 case shows the turned sides: unturned, the stored 1000 x 400 would fit at 0.4, and
    // 4/8 would yield an upright 200 x 500.
    const Case cases[] = {
        {plain, 0, 0, 1000, 400},           // no screen given: full scale
        {plain, 300, 300, 375, 150},        // fitted 300 x 120: 3/8
        {plain, 100, 100, 125, 50},         // 1/8, the smallest
        {plain, 1000, 800, 1000, 400},      // as large as the screen: full scale
        {plain, 4000, 4000, 1000, 400},     // smaller than the screen: never enlarged here
        {onItsSide, 400, 1000, 400, 1000},  // upright 400 x 1000 fits a 400 x 1000 screen whole
        {onItsSide, 200, 200, 100, 250},    // upright fitted 80 x 200: 2/8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fitWidth << "x" << c.fitHeight);
        const PictureResult p = decodeJpeg(c.jpeg, c.fitWidth, c.fitHeight);
        ASSERT_TRUE(p) << p.problem;
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        expectNear(*p, 2, 2, {255, 0, 0});
        expectNear(*p, p->width - 3, p->height - 3, {0, 0, 255});
    }
}

// The size limit holds for what is decoded: a photo of more than 64 megapixels shows at the
// screen's scale, and is refused only at full scale.
TEST(DecodeJpeg, APhotoOverTheLimitShowsAtTheScreensScale) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const uint32_t side = 8200;  // 67.2 million pixels
    const std::string path = dir / "big.jpg";
    FILE* encoder = popen(("cjpeg -quality 80 -outfile '" + path + "'").c_str(), "w");
    ASSERT_NE(encoder, nullptr);
    std::fprintf(encoder, "P6\n%u %u\n255\n", side, side);
    // Rows are piped to the encoder one at a time, so the test holds 24600 bytes of source instead
    // of about 200 MB.
    std::vector<uint8_t> row(size_t{side} * 3);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            row[x * 3] = x < side / 2 ? 250 : 0;
            // Green rises from top to bottom; near row 10 of the shown picture it is about 1,
            // within the tolerance of the checks below.
            row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / side);
            row[x * 3 + 2] = x < side / 2 ? 0 : 250;
        }
        ASSERT_EQ(std::fwrite(row.data(), 1, row.size(), encoder), row.size());
    }
    // Waits for the encoder to end, so the file is complete before it is read.
    ASSERT_EQ(pclose(encoder), 0);
    const std::vector<uint8_t> jpeg = watertest::readBytes(path);

    const PictureResult shown = decodeJpeg(jpeg, 1920, 1080);
    ASSERT_TRUE(shown) << shown.problem;
    EXPECT_EQ(shown->width, 2050u);  // 2/8: 1/8 would be less than 1080 high
    EXPECT_EQ(shown->height, 2050u);
    expectNear(*shown, 10, 10, {250, 0, 0});
    expectNear(*shown, 2040, 10, {0, 0, 250});

    const PictureResult whole = decodeJpeg(jpeg);
    // The same bytes without a screen size mean full scale, where the limit applies to all 8200 x
    // 8200 pixels.
    EXPECT_FALSE(whole);
    EXPECT_EQ(whole.problem, "is too large (8200 x 8200 pixels)");
}

}  // namespace
}  // namespace screensaver
