// The water simulation: refraction table, water clock, drops, wipe spreading and tints.
#include <gtest/gtest.h>

#include <cmath>

#include "coms/random/random.h"
#include "screensaver/water/WaterClock.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {
namespace {

// Both sides are vectors: the table's is ratio * (E + bend * N), compared with the direction
// Snell's law gives. The two components are checked separately, so an error in either field shows.
TEST(RefractionTable, EveryEntryRefractsByOneOverOnePointThreeThreeThree) {
    const RefractionTable table = makeRefractionTable();
    const double eta = 1.0 / 1.333;
    for (int i = 1; i < 256; ++i) {
        const double mu = i / 256.0;
        // Eye vector E in the x-y plane at cosine mu to the normal (0, 1, 0).
        const double ex = std::sqrt(1 - mu * mu), ey = mu;
        // This is the cosine inside the water. As ey equals mu, sy below reduces to -cos2, which
        // makes bend equal to cos2 / eta - mu.
        const double cos2 = std::sqrt(1 - eta * eta * (1 - mu * mu));
        // Snell: eta I + (eta mu - cos2) N with I = -E.
        const double sx = -eta * ex, sy = -eta * ey + (eta * mu - cos2);
        const double tx = table[i].ratio * ex, ty = table[i].ratio * (ey + table[i].bend);
        EXPECT_NEAR(tx, sx, 2e-6) << i;
        EXPECT_NEAR(ty, sy, 2e-6) << i;
    }
    // Entry 0 is grazing light, mu = 0, where the bend formula loses its mu term. The ratio is
    // -eta in each entry, negative because the refracted ray runs away from the eye.
    EXPECT_NEAR(table[0].ratio, -0.7501876f, 1e-7);
    EXPECT_NEAR(table[0].bend, std::sqrt(1 - eta * eta) / eta, 1e-6);
}

TEST(WaterClock, StabilityLimitHoldsTheStepAtTheEdgeAndAveragesTheFirstFrameWithZeros) {
    EXPECT_FLOAT_EQ(WaterClock::limitStep(0.01f), 0.01f);  // (0.333)^2 / 8 is well inside
    const float limited = WaterClock::limitStep(1.0f);
    // Scaled by 0.999 / sqrt(w^2 / 8): w lands at 0.999 * sqrt(8), whatever the step was.
    EXPECT_NEAR(limited * 33.333f, 0.999f * std::sqrt(8.0f), 1e-5);
    // Two different steps over the limit give the same result, about 0.0848, because the scaling
    // cancels the step's own length.
    EXPECT_NEAR(WaterClock::limitStep(0.5f), limited, 1e-7);

    WaterClock clock;                                    // speed 1 until initialised
    const WaterClock::Tick first = clock.advance(5.0f);  // device creation made the first step long
    // The limit applies before the averaging: 5 s is cut to about 0.0848 and then divided by 8,
    // giving 0.0106. Averaging first would leave 0.625, which the limit would cut only to 0.0848.
    EXPECT_NEAR(first.step, limited / 8, 1e-6);
    EXPECT_TRUE(first.drop);  // dropClock starts at 29
    EXPECT_FALSE(first.changePicture);
    EXPECT_EQ(clock.dropClock, 0.0f);
}

// Ten seconds of water, at the default and the fastest speed: as much simulated time and as
// many drops at 20 frames a second as at 60 (the first frames' smoothing aside).
TEST(WaterClock, TheWaterKeepsRealTimeAtLowFrameRates) {
    for (int animSpeed : {26, 100}) {
        int drops[2] = {};
        for (int fps : {60, 20}) {
            SCOPED_TRACE(testing::Message() << animSpeed << " speed, " << fps << " fps");
            // A fresh clock for each rate keeps the smoothing and drop timing of one run out of
            // the other.
            WaterClock clock;
            clock.setAnimSpeed(animSpeed);
            double simulated = 0;
            for (int frame = 0; frame < 10 * fps; ++frame) {
                const WaterClock::Tick tick = clock.advance(1.0f / static_cast<float>(fps));
                // Index 0 collects the drops at 60 frames a second, index 1 those at 20.
                drops[fps == 20] += tick.drop;
                // One tick may ask for several simulation steps of equal length, so the time that
                // passes is the product; step alone would fall short at low frame rates.
                simulated += double(tick.step) * tick.steps;
            }
            // The 2 percent leaves room for the start: an eight-frame mean beginning with zeros
            // loses 3.5 frames, which at 20 frames a second is 0.175 s of 10, or 1.75 percent.
            EXPECT_NEAR(simulated / (10.0 * clock.speed), 1.0, 0.02);
        }
        EXPECT_NEAR(drops[1], drops[0], 1) << animSpeed;
    }
}

TEST(WaterClock, EveryTwelfthDropChangesThePictureAndRestartResetsTheTiming) {
    WaterClock clock;
    clock.setAnimSpeed(26);
    EXPECT_FLOAT_EQ(clock.speed, 0.98f);
    int drops = 0, changes = 0, dropsAtFirstChange = 0;
    // Two minutes of frames bound the loop if no change ever comes. Otherwise it ends right on the
    // second change, so drops must then be exactly 24.
    for (int frame = 0; frame < 60 * 60 * 2 && changes < 2; ++frame) {
        const WaterClock::Tick tick = clock.advance(1.0f / 60);
        drops += tick.drop;
        if (tick.changePicture && ++changes == 1) dropsAtFirstChange = drops;
        if (tick.changePicture) {
            EXPECT_TRUE(tick.drop);
        }
    }
    EXPECT_EQ(dropsAtFirstChange, 12);
    EXPECT_EQ(drops, 24);
    clock.restart();
    // Restart does not return to the initial 29, which made the very first frame drop.
    EXPECT_EQ(clock.dropClock, 2.0f);
    EXPECT_EQ(clock.dropCount, 0u);
}

TEST(WaterSurface, GridFieldsFollowTheScreenShape) {
    WaterSurface s;
    s.init(1024, 768, 60, 0, 1);  // the smallest grid
    // The grid is three lines larger than the whole world size: 60 + 3 columns, and 60 * 768 /
    // 1024 = 45, plus 3, rows.
    EXPECT_EQ(s.columns, 63);
    EXPECT_EQ(s.rows, 48);
    EXPECT_FLOAT_EQ(s.worldWidth, 60);
    EXPECT_FLOAT_EQ(s.worldHeight, 45);
    EXPECT_FLOAT_EQ(s.rowOffset, 1);
    s.init(1920, 1080, 98, 0, 1);  // D = 55.125
    EXPECT_EQ(s.rows, 58);
    // The fraction of the height is lost in the row count, 55 + 3 = 58, and rowOffset makes up for
    // it: (58 - 1 - 55.125) / 2 = 0.9375. In the first grid it is (48 - 1 - 45) / 2 = 1.
    EXPECT_FLOAT_EQ(s.rowOffset, 0.9375f);
    EXPECT_FLOAT_EQ(s.worldHeight, 55.125f);
    EXPECT_EQ(s.colorCells[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(s.heightCells[0].restDx, 0.0f);  // border cells keep no rest displacement
    EXPECT_NE(s.heightCells[s.cellIndex(1, 1)].restDx, 0.0f);
}

TEST(WaterSurface, DropsFallWithinSevenCellsOfTheBorderOnTheSmallestGrid) {
    WaterSurface s;
    s.init(1024, 768, 60, 0, 0);
    coms::seedRandom(7);
    int minColumn = 99, maxColumn = -1, minRow = 99, maxRow = -1;
    for (int n = 0; n < 20000; ++n) {
        s.drop();
        for (int32_t i = 0; i < s.cellCount; ++i)
            if (s.colorCells[i].level == 0.0f) {
                const int r = i / s.columns, k = i % s.columns;
                minColumn = std::min(minColumn, k), maxColumn = std::max(maxColumn, k);
                minRow = std::min(minRow, r), maxRow = std::max(maxRow, r);
                // Restoring the level leaves the next drop as the only cell at 0. No step runs
                // here, so nothing spreads between drops.
                s.colorCells[i].level = 1.0f;
            }
    }
    EXPECT_EQ(minColumn, 7);
    // The far limits mirror the near ones: the last column is 62 and 62 - 7 = 55, the last row is
    // 47 and 47 - 7 = 40.
    EXPECT_EQ(maxColumn, 55);
    EXPECT_EQ(minRow, 7);
    EXPECT_EQ(maxRow, 40);
}

TEST(WaterSurface, ADropPushesTheWaterDownInAThreeByThreePattern) {
    WaterSurface s;
    s.init(800, 600, 80, 0, 1);
    coms::seedRandom(3);
    s.drop();
    int32_t centre = -1;
    for (int32_t i = 0; i < s.cellCount; ++i)
        if (s.colorCells[i].level == 0.0f) centre = i;
    ASSERT_GE(centre, 0);
    // The strength is random, so it is read back from the centre and the neighbours are checked as
    // fractions of it: half beside, a quarter diagonally, nothing two cells away.
    const float f = -s.heightCells[centre].velocity;
    EXPECT_GE(f, 0.05f);
    EXPECT_LT(f, 0.15f);
    EXPECT_FLOAT_EQ(s.heightCells[centre + 1].velocity, -f / 2);
    EXPECT_FLOAT_EQ(s.heightCells[centre - s.columns].velocity, -f / 2);
    EXPECT_FLOAT_EQ(s.heightCells[centre + s.columns + 1].velocity, -f / 4);
    EXPECT_FLOAT_EQ(s.heightCells[centre + 2].velocity, 0.0f);
}

TEST(WaterSurface, WithoutRipplesTheWaterStaysFlatAtItsRestPositionsWhileWipesRun) {
    WaterSurface s;
    s.init(640, 480, 60, 0, 0);
    coms::seedRandom(11);
    for (int frame = 0; frame < 200; ++frame) {
        if (frame % 20 == 0) s.drop();
        s.step(s.eye(), 0.016f);
    }
    bool wiped = false;
    for (int32_t r = 0; r < s.rows; ++r)
        for (int32_t k = 0; k < s.columns; ++k) {
            const int32_t i = s.cellIndex(r, k);
            ASSERT_EQ(s.heightCells[i].height, 0.0f);
            // Exact comparison is possible because nothing displaces the vertices when the last
            // init argument is 0. The grid is centred on the origin: with 63 columns, column 0
            // lies at -31.
            ASSERT_EQ(s.workVertices[i].x, static_cast<float>(k) - (s.columns - 1) / 2.0f);
            ASSERT_EQ(s.workVertices[i].z, static_cast<float>(r) - (s.rows - 1) / 2.0f);
            wiped |= s.colorCells[i].level < 0.5f;
        }
    // Proves that the drops did start wipes, so the flat water above is not just the result of
    // nothing happening.
    EXPECT_TRUE(wiped);
}

TEST(WaterSurface, RipplesDisplaceTheWorkVertices) {
    WaterSurface s;
    s.init(640, 480, 60, 0, 1);
    coms::seedRandom(5);
    s.drop();
    for (int frame = 0; frame < 30; ++frame) s.step(s.eye(), 0.016f);
    float largest = 0;
    for (int32_t r = 1; r < s.rows - 1; ++r)
        for (int32_t k = 1; k < s.columns - 1; ++k) {
            const float rest = static_cast<float>(k) - (s.columns - 1) / 2.0f;
            largest = std::max(largest, std::fabs(s.workVertices[s.cellIndex(r, k)].x - rest));
        }
    // The lower bound shows that the ripples reach the vertices, the upper one that the simulation
    // has not run away.
    EXPECT_GT(largest, 0.01f);
    EXPECT_LT(largest, 5.0f);
}

TEST(WaterSurface, WipeSpreadsFurtherAlongTheSweepThanAgainstIt) {
    WaterSurface s;
    s.init(640, 480, 60, 0, 0);
    const int32_t centre = s.cellIndex(20, 30);
    s.colorCells[centre].level = 0.0f;
    s.step(s.eye(), 0.03f);  // V = 1: direct rate 0.05
    const auto level = [&](int dr, int dk) { return s.colorCells[centre + dr * s.columns + dk].level; };
    EXPECT_NEAR(level(0, -1), 0.95f, 1e-6);
    EXPECT_NEAR(level(0, 1), 0.95f, 1e-6);
    EXPECT_LT(level(0, 2), 1.0f);          // reached through (0, 1) later in the same sweep
    EXPECT_LT(level(0, 2), level(0, -2));  // (0, -1) was visited before it was lowered
    EXPECT_LT(level(2, 0), 1.0f);
    // The sweep goes through rows upwards and changes levels in place. Row -1 was passed before
    // the centre lowered it, so nothing carries the wipe on to row -2 until the next step.
    EXPECT_EQ(level(-2, 0), 1.0f);
    EXPECT_EQ(s.colorCells[centre].color, s.packColor(0.0f));
    EXPECT_EQ(s.colorCells[centre - 2].color, 0xFFFFFFFFu);  // never visited
}

TEST(WaterSurface, AThresholdAboveANeighbourSnapsItAndMarksTheCellWhenAllEightSnap) {
    WaterSurface s;
    s.init(640, 480, 60, 0, 0);
    const int32_t centre = s.cellIndex(10, 10);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dk = -1; dk <= 1; ++dk) s.colorCells[centre + dr * s.columns + dk].level = 0.001f;
    // The loop above also set the centre to 0.001; it has to be 0 to act as the source of the
    // wipe.
    s.colorCells[centre].level = 0.0f;
    s.step(s.eye(), 0.03f);  // threshold 0.053 > 0.001
    EXPECT_EQ(s.colorCells[centre].mark, 2);
    EXPECT_EQ(s.colorCells[centre + 1].level, 0.0f);

    // Phase 2 runs the other way: levels rise to 1 from cells marked 2.
    s.phase = 2;
    // This part builds on the mark 2 left by the first step. The neighbour starts at 0, so any
    // rise must come from the centre.
    s.colorCells[centre].level = 1.0f;
    s.step(s.eye(), 0.03f);
    EXPECT_GT(s.colorCells[centre + 1].level, 0.0f);
}

TEST(WaterSurface, PackColorMixesTheTintsByLevel) {
    WaterSurface s;
    s.init(640, 480, 60, 0, 0);
    EXPECT_EQ(s.packColor(1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(s.packColor(0.0f), 0x00FFFFFFu);
    // Channels are truncated, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. Only alpha differs
    // between the initial tints.
    EXPECT_EQ(s.packColor(0.5f), 0x7FFFFFFFu);
    s.tintA = {1, 1, 0, 0};
    s.tintB = {0, 0, 0, 1};
    // The tint fields run alpha, r, g, b. Half of A gives alpha and red, half of B gives blue, and
    // green stays 0.
    EXPECT_EQ(s.packColor(0.5f), 0x7F7F007Fu);
}

TEST(WaterSurface, ToggleFlipsThePhaseAndDrawsTheTintItMovesTowards) {
    WaterSurface plain;
    plain.init(640, 480, 60, 0, 0);
    coms::seedRandom(1);
    plain.toggle();
    EXPECT_EQ(plain.phase, 2);
    EXPECT_EQ(plain.tintA.alpha, 1.0f);
    EXPECT_EQ(plain.tintA.r, 1.0f);  // random colour off: white
    EXPECT_EQ(plain.tintA.b, 1.0f);
    // Phase 1 heads for level 0, where tintB counts, so this toggle draws tintB, with alpha 0.
    plain.toggle();
    EXPECT_EQ(plain.phase, 1);
    EXPECT_EQ(plain.tintB.alpha, 0.0f);
    EXPECT_EQ(plain.tintB.g, 1.0f);

    WaterSurface coloured;
    coloured.init(640, 480, 60, 1, 0);
    coms::seedRandom(1);
    const float r = coms::nextRandom() / 32768.0f, g = coms::nextRandom() / 32768.0f, b = coms::nextRandom() / 32768.0f;
    // Reseeding rewinds the generator, so toggle must draw the same three numbers, in the order r,
    // g, b.
    coms::seedRandom(1);
    coloured.toggle();
    // The small term keeps the division defined when all three are 0. It leaves the brightest
    // channel just under 1: a maximum of 0.5 becomes 0.5 / 0.5001 = 0.9998, hence the tolerance
    // below.
    const float k = 1.0f / (std::max({r, g, b}) + 0.0001f);
    EXPECT_FLOAT_EQ(coloured.tintA.r, r * k);
    EXPECT_FLOAT_EQ(coloured.tintA.g, g * k);
    EXPECT_FLOAT_EQ(coloured.tintA.b, b * k);
    EXPECT_NEAR(std::max({coloured.tintA.r, coloured.tintA.g, coloured.tintA.b}), 1.0f, 2e-4);
}

}  // namespace
}  // namespace screensaver
