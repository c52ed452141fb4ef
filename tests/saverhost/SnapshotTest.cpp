#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "SaverFixture.h"
#include "platform/png/PngFile.h"
#include "platform/registry/Registry.h"
#include "source/config.h"
#include "tests/support/Files.h"
#include "tests/water/Fixtures.h"
#include "tests/support/TempFolder.h"

using namespace saverhost_test;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { writePatternBmp(folder_ + "/picture.bmp", kWidth, kHeight); }

    // The qualified name is needed, because this method hides the shared function of the same
    // name.
    void writeSettings(bool ripples) { saverhost_test::writeSettings(folder_, folder_ + "/picture.bmp", ripples); }

    int rillmere(std::vector<std::string> args) { return waitForExit(startRillmere(folder_, std::move(args)), 120); }

    platform::RgbaImage read(const std::string& name) {
        platform::RgbaImage image;
        std::string error;
        EXPECT_TRUE(platform::readPng(folder_ + "/" + name, image, error)) << error;
        return image;
    }

    // Must stay declared before folder_, which is initialised from it.
    testsupport::TempFolder home_;
    const std::string& folder_ = home_.path();
};

// How far the frame is from the pattern picture of that width, centred on black.
int offThePattern(const platform::RgbaImage& image, int width) {
    const int left = (kWidth - width) / 2;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            const int px = x - left;
            const bool inside = px >= 0 && px < width;
            worst = std::max({worst, std::abs(p[0] - (inside ? patternRed(px, y) : 0)),
                              std::abs(p[1] - (inside ? patternGreen(px, y) : 0)),
                              std::abs(p[2] - (inside ? patternBlue(px, y) : 0))});
        }
    return worst;
}

// A calm, unlit start shows the picture, padded to the screen's shape, texel for pixel.
TEST_F(SnapshotTest, FirstFrameOfCalmWaterIsThePaddedPicture) {
    for (int width : {kWidth, 64}) {
        SCOPED_TRACE(width);
        writePatternBmp(folder_ + "/picture.bmp", width, kHeight);
        writeSettings(false);
        ASSERT_EQ(rillmere({"--snapshot", "first.png", "--time", "0", "--size", "128x96"}), 0);
        platform::RgbaImage image = read("first.png");
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        EXPECT_LE(offThePattern(image, width), 1);
    }
}

// The settings come from the installation folder the registry names, but a snapshot file named
// relative to where the saver was started is written there.
TEST_F(SnapshotTest, ARelativeFileIsWrittenWhereTheSaverWasStarted) {
    const std::string install = folder_ + "/install", start = folder_ + "/start";
    std::filesystem::create_directories(install);
    std::filesystem::create_directories(start);
    saverhost_test::writeSettings(install, folder_ + "/picture.bmp", false);
    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, source::kProductKey, key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key->writeString("installdir", install), platform::RegStatus::Ok);
    key.reset();
    ASSERT_EQ(waitForExit(startRillmere(start, {"--snapshot", "shot.png", "--time", "0", "--size", "128x96"}), 120), 0);
    EXPECT_TRUE(std::filesystem::exists(start + "/shot.png"));
    EXPECT_FALSE(std::filesystem::exists(install + "/shot.png"));
}

// A picture that cannot be shown is passed over with one line saying which and why, and the
// show starts with the next one.
TEST_F(SnapshotTest, APictureThatCannotBeShownIsPassedOverWithOneLine) {
    const std::string missing = folder_ + "/missing.jpg";
    saverhost_test::writeSettings(folder_, {missing, folder_ + "/picture.bmp"}, false);
    const std::string errors = folder_ + "/errors.txt";
    ASSERT_EQ(waitForExit(startRillmere(folder_, {"--snapshot", "first.png", "--time", "0", "--size", "128x96"},
                                        "/dev/null", errors),
                          120),
              0);
    EXPECT_LE(offThePattern(read("first.png"), kWidth), 1);
    const std::vector<uint8_t> bytes = testsupport::readBytes(errors);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(missing + ": it does not exist"), std::string::npos) << text;
}

// A picture smaller than the screen is enlarged, keeping its shape, until it meets the
// screen's sides, centred, its colour reaching its very edge.
TEST_F(SnapshotTest, TinyPicturesAreEnlargedKeepingTheirShapeAndCentred) {
    struct Case {
        uint32_t width, height;
        int left, top;  // where the enlarged picture starts on the 128 x 96 screen
    };
    for (const Case c :
         {Case{1, 1, 16, 0}, Case{3, 3, 16, 0}, Case{16, 16, 16, 0}, Case{64, 64, 16, 0}, Case{64, 32, 0, 16}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        watertest::writeBmp(folder_ + "/picture.bmp", watertest::solid(c.width, c.height, 200, 120, 40));
        writeSettings(false);
        ASSERT_EQ(rillmere({"--snapshot", "tiny.png", "--time", "0", "--size", "128x96"}), 0);
        const platform::RgbaImage image = read("tiny.png");
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
                const bool inside = x >= c.left && x < kWidth - c.left && y >= c.top && y < kHeight - c.top;
                const int expected[3] = {inside ? 200 : 0, inside ? 120 : 0, inside ? 40 : 0};
                for (int k = 0; k < 3; ++k) wrong += std::abs(p[k] - expected[k]) > 2;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SnapshotTest, ASeededRunRepeats) {
    writeSettings(true);
    ASSERT_EQ(rillmere({"--snapshot", "a.png", "--time", "4", "--size", "128x96", "--seed", "11"}), 0);
    ASSERT_EQ(rillmere({"--snapshot", "b.png", "--time", "4", "--size", "128x96", "--seed", "11"}), 0);
    // The same seed at time 0 is the control: without it, water that never moved would pass the
    // comparison of a and b.
    ASSERT_EQ(rillmere({"--snapshot", "c.png", "--time", "0", "--size", "128x96", "--seed", "11"}), 0);
    platform::RgbaImage a = read("a.png"), b = read("b.png"), c = read("c.png");
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels) << "four seconds of drops must move the water";
}

// The GL driver here is a software one, so the saver draws on the CPU unless told otherwise:
// a user sees the same frame on either renderer, opaque as a screen shows it, mid-wipe too.
TEST_F(SnapshotTest, TheCpuAndGlRenderersDrawTheSameOpaqueFrame) {
    writeSettings(true);
    std::map<std::string, platform::RgbaImage> frames;
    for (const char* renderer : {"gl", "cpu"}) {
        setenv("TESSALY_RENDERER", renderer, 1);
        const std::string name = std::string(renderer) + ".png";
        ASSERT_EQ(rillmere({"--snapshot", name, "--time", "4", "--size", "128x96", "--seed", "11"}), 0);
        frames[renderer] = read(name);
    }
    unsetenv("TESSALY_RENDERER");
    const platform::RgbaImage &gl = frames["gl"], &cpu = frames["cpu"];
    ASSERT_EQ(gl.pixels.size(), cpu.pixels.size());
    size_t apart = 0, translucent = 0;
    for (size_t i = 0; i < gl.pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) apart += std::abs(gl.pixels[i + c] - cpu.pixels[i + c]) > 2;
        translucent += gl.pixels[i + 3] != 0xFF || cpu.pixels[i + 3] != 0xFF;
    }
    EXPECT_EQ(translucent, 0u);
    // Triangle edges may round a pixel the other way.
    EXPECT_LE(apart, gl.pixels.size() / 4 / 200);
}

TEST_F(SnapshotTest, BadOptionsWriteNothing) {
    writeSettings(false);
    EXPECT_EQ(rillmere({"--snapshot", "bad.png", "--size", "0x0"}), 2);
    // The options are valid here, so the failure comes from the folder that does not exist, and it
    // has its own exit code.
    EXPECT_EQ(rillmere({"--snapshot", "missing/dir/bad.png", "--time", "0", "--size", "16x16"}), 1);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/bad.png"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/missing"));
}

}  // namespace
