// Padding pictures to the screen's shape and cutting them into overlapping tiles.
#include <gtest/gtest.h>

#include "screensaver/loaders/ShrinkPicture.h"
#include "screensaver/loaders/TilePicture.h"
#include "screensaver/water/TileLayout.h"
#include "screensaver/water/TileMesh.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {
namespace {

struct LayoutCase {
    uint32_t width, height;
    float aspect;
    uint32_t paddedWidth, paddedHeight, left, top, columns, rows;
    int32_t marginLeft, marginRight, marginTop, marginBottom;
};

TEST(TileLayout, PaddingAndTileCounts) {
    const LayoutCase cases[] = {
        {249, 249, 1.0f, 249, 249, 0, 0, 1, 1, 3, 4, 3, 4},
        {250, 250, 1.0f, 250, 250, 0, 0, 2, 2, 129, 130, 129, 130},
        {800, 600, 1.6f, 960, 600, 80, 0, 4, 3, 27, 28, 81, 81},          // 4:3 on 16:10: bars left and right
        {1600, 900, 4.0f / 3, 1600, 1200, 0, 150, 7, 5, 87, 87, 34, 34},  // 16:9 on 4:3: bars above and below
        {1024, 768, 4.0f / 3, 1024, 768, 0, 0, 5, 4, 122, 122, 123, 124},
    };
    for (const LayoutCase& c : cases) {
        const TileLayout l = layoutTiles(c.width, c.height, c.aspect);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.aspect);
        EXPECT_EQ(l.paddedWidth, c.paddedWidth);
        EXPECT_EQ(l.paddedHeight, c.paddedHeight);
        EXPECT_EQ(l.left, c.left);
        EXPECT_EQ(l.top, c.top);
        EXPECT_EQ(l.tileColumns, c.columns);
        EXPECT_EQ(l.tileRows, c.rows);
        EXPECT_EQ(l.marginLeft, c.marginLeft);
        EXPECT_EQ(l.marginRight, c.marginRight);
        EXPECT_EQ(l.marginTop, c.marginTop);
        EXPECT_EQ(l.marginBottom, c.marginBottom);
        // The tiles cover the padded picture exactly between the margins.
        EXPECT_EQ(l.tileColumns * kTileStep + 3, l.paddedWidth + l.marginLeft + l.marginRight);
    }
}

Picture patterned(uint32_t w, uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t{w} * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* px = &p.rgb[(size_t{y} * w + x) * 3];
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = static_cast<uint8_t>(x * 7 + y * 3);
        }
    return p;
}

uint32_t argb(const Picture& p, uint32_t x, uint32_t y, uint32_t alpha) {
    const uint8_t* px = &p.rgb[(size_t{y} * p.width + x) * 3];
    return alpha << 24 | uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
}

TEST(TilePicture, OneTileWithEdgeTexelsRepeatedTransparently) {
    const Picture p = patterned(2, 2);
    const TiledPicture t = tilePicture(p, 1.0f);
    ASSERT_EQ(t.layout.tileCount(), 1u);
    ASSERT_EQ(t.layout.marginLeft, 127);
    const uint32_t* texels = t.tile(0);
    const auto at = [&](uint32_t x, uint32_t y) { return texels[y * kTileSize + x]; };
    EXPECT_EQ(at(127, 127), argb(p, 0, 0, 255));
    EXPECT_EQ(at(128, 128), argb(p, 1, 1, 255));
    EXPECT_EQ(at(0, 127), argb(p, 0, 0, 0));    // left margin: first column's colour, clear
    EXPECT_EQ(at(255, 128), argb(p, 1, 1, 0));  // right margin: last column's colour
    EXPECT_EQ(at(128, 0), argb(p, 1, 0, 0));    // rows above copy the first row
    EXPECT_EQ(at(255, 255), argb(p, 1, 1, 0));  // corner: last row's copy of the last column
}

TEST(TilePicture, NeighbouringTilesOverlapByThreeTexelsAndHideTheirSeams) {
    const Picture p = patterned(300, 10);
    const TiledPicture t = tilePicture(p, 30.0f);
    ASSERT_EQ(t.layout.tileColumns, 2u);
    ASSERT_EQ(t.layout.tileRows, 1u);
    const int32_t ml = t.layout.marginLeft, mt = t.layout.marginTop;
    const auto texel = [&](uint32_t tile, uint32_t x, uint32_t y) { return t.tile(tile)[y * kTileSize + x]; };
    for (uint32_t x : {1u, 2u, 100u, 150u}) {  // 150: the picture's last column
        const uint32_t column = x + kTileStep - ml;
        EXPECT_EQ(texel(1, x, mt + 4), argb(p, column, 4, 255)) << x;
    }
    // The same padded column in both tiles (overlap), and the seam texels are clear.
    EXPECT_EQ(texel(0, 253, mt) & 0xFFFFFF, texel(1, 0, mt) & 0xFFFFFF);
    EXPECT_EQ(texel(0, 255, mt) >> 24, 0u);
    EXPECT_EQ(texel(1, 0, mt) >> 24, 0u);
    EXPECT_EQ(texel(0, 254, mt) >> 24, 255u);
}

TEST(TilePicture, BlackBarsPadToTheScreenShape) {
    const Picture p = patterned(4, 2);
    const TiledPicture t = tilePicture(p, 1.0f);  // padded 4 x 4, picture in rows 1 and 2
    ASSERT_EQ(t.layout.paddedHeight, 4u);
    const uint32_t* texels = t.tile(0);
    const int32_t ml = t.layout.marginLeft, mt = t.layout.marginTop;
    EXPECT_EQ(texels[(mt + 0) * kTileSize + ml], 0xFF000000u);
    EXPECT_EQ(texels[(mt + 1) * kTileSize + ml], argb(p, 0, 0, 255));
    EXPECT_EQ(texels[(mt + 3) * kTileSize + ml + 3], 0xFF000000u);
}

TEST(TilePicture, AStripThatWouldPadBeyondTheLimitYieldsNoTiles) {
    Picture strip;
    strip.width = 16000;
    strip.height = 1;
    strip.rgb.resize(16000 * 3);
    EXPECT_TRUE(tilePicture(strip, 0.5f).texels.empty());
}

// Each pixel of a shrunk picture is the mean of the block it stands for; the shape is kept,
// and a picture that fits is left alone.
TEST(ShrinkPicture, AveragesBlocksKeepsTheShapeAndLeavesFittingPicturesAlone) {
    Picture p;
    p.width = 4;
    p.height = 2;
    p.rgb = {0, 0, 0, 10, 20, 30, 100, 100, 100, 200, 200, 200, 20, 40, 60, 30, 60, 90, 100, 100, 100, 100, 100, 100};
    ASSERT_TRUE(shrinkToFit(p, 2, 5));
    EXPECT_EQ(p.width, 2u);
    EXPECT_EQ(p.height, 1u);
    EXPECT_EQ(p.rgb, (std::vector<uint8_t>{15, 30, 45, 125, 125, 125}));

    Picture wide = patterned(4000, 3000);
    ASSERT_TRUE(shrinkToFit(wide, 1920, 1080));
    EXPECT_EQ(wide.width, 1440u);
    EXPECT_EQ(wide.height, 1080u);
    EXPECT_EQ(wide.rgb.size(), size_t{1440} * 1080 * 3);

    Picture small = patterned(300, 200);
    const std::vector<uint8_t> before = small.rgb;
    EXPECT_FALSE(shrinkToFit(small, 320, 240));
    EXPECT_EQ(small.rgb, before);
}

// Enlarging blends between pixel centres and holds the edge pixels, so the picture's colour
// reaches its edges; it stops at the first side it meets.
TEST(ShrinkPicture, EnlargingBlendsBetweenPixelCentresAndHoldsTheEdges) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.rgb = {0, 0, 0, 255, 255, 255};
    ASSERT_TRUE(enlargeToFit(p, 8, 6));
    EXPECT_EQ(p.width, 8u);
    EXPECT_EQ(p.height, 4u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(p.rgb[(y * 8 + x) * 3], (std::vector<int>{0, 0, 32, 96, 159, 223, 255, 255})[x]) << x << "," << y;

    Picture fits = patterned(320, 100);  // meets the sides already
    EXPECT_FALSE(enlargeToFit(fits, 320, 240));
    EXPECT_EQ(fits.width, 320u);
}

// Each tile draws from a little before its texel 1.5 (the seam). Its mesh must reach back that
// far, or wherever a grid line falls in between, pixel centres there belong to neither
// neighbour and a dark crack runs along the seam (seen at 1920x1080 with a 640x480 picture).
// Checked on calm water, where a line's texture coordinate is where the line lies.
TEST(TileMesh, EveryTileMeshReachesWhereItsNeighbourStopsDrawing) {
    struct MeshCase {
        int32_t screenWidth, screenHeight;
        uint32_t pictureWidth, pictureHeight;
    };
    const MeshCase cases[] = {{1920, 1080, 640, 480},
                              {1920, 1080, 4000, 3000},
                              {1280, 800, 1024, 768},
                              {1024, 768, 1600, 900},
                              {1366, 768, 800, 600}};
    int seamsChecked = 0;
    for (const MeshCase& c : cases)
        for (int32_t waterSize = 60; waterSize <= 160; waterSize += 2) {
            SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " on " << c.screenWidth
                                            << "x" << c.screenHeight << ", water size " << waterSize);
            WaterSurface surface;
            surface.init(c.screenWidth, c.screenHeight, waterSize, 0, 0);
            const TileLayout layout =
                layoutTiles(c.pictureWidth, c.pictureHeight, static_cast<float>(c.screenWidth) / c.screenHeight);
            for (uint32_t i = 0; i < layout.tileRows; ++i)
                for (uint32_t j = 0; j < layout.tileColumns; ++j) {
                    const TileMesh mesh = buildTileMesh(surface, layout, i, j);
                    if (mesh.vertexCount == 0) continue;
                    const TileBounds drawn = tileBounds(layout, i, j);
                    const platform::render::Vertex& first = surface.drawVertices[0];
                    if (j > 0) {
                        EXPECT_LE(first.u * 256, drawn.left) << "tile " << i << "," << j;
                    }
                    if (i > 0) {
                        EXPECT_LE(first.v * 256, drawn.top) << "tile " << i << "," << j;
                    }
                    seamsChecked += (j > 0) + (i > 0);
                }
        }
    EXPECT_GT(seamsChecked, 0);
}

}  // namespace
}  // namespace screensaver
