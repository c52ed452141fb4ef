/*
 * Runs the built rillmere program as a child process and checks the PNG snapshots it writes. The
 * fixture makes a fresh temporary folder holding a generated bitmap; a test then calls
 * writeSettings(), starts the program with rillmere() and loads the result with read(). The child
 * finds its input through the environment, its current directory and the settings file, so
 * writeSettings() has to come before rillmere().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/png/PngFile.h"
#include "source/config.h"

extern char** environ;

namespace {

// The tests pass the size again as "128x96", so both must change together. Red peaks at 127 * 2 =
// 254 and green at 95 * 2 + 10 = 200; a width above 128 would wrap red.
constexpr int kWidth = 128;
constexpr int kHeight = 96;

// A picture whose every pixel differs from its neighbours, so any shift shows.
uint8_t red(int x, int) { return static_cast<uint8_t>(x * 2); }
uint8_t green(int, int y) { return static_cast<uint8_t>(y * 2 + 10); }
uint8_t blue(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) & 0xff); }

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes an uncompressed 24-bit BMP: a 14-byte file header, a 40-byte info header, then the
// pixels. A row is 128 * 3 = 384 bytes, already a multiple of four, so no row padding is written;
// another width may need it.
void writeBmp(const std::string& path) {
    std::vector<uint8_t> bmp = {'B', 'M'};
    uint32_t pixels = kWidth * kHeight * 3;
    put32(bmp, 54 + pixels);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, kWidth);
    put32(bmp, kHeight);
    put16(bmp, 1);
    put16(bmp, 24);
    for (int i = 0; i < 6; ++i)
        put32(bmp, 0);
    // A positive height in the header means that rows are stored bottom-up, so the last row goes
    // first; a pixel is stored as blue, green, red.
    for (int y = kHeight - 1; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x) {
            bmp.push_back(blue(x, y));
            bmp.push_back(green(x, y));
            bmp.push_back(red(x, y));
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
}

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/saverhost-snapshot.XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        writeBmp(folder_ + "/picture.bmp");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void writeSettings(bool ripples) {
        source::config settings;
        settings.water().waterRipple = ripples ? 1 : 0;
        settings.water().randomColor = ripples ? 1 : 0;
        settings.pictures().enabled = 1;
        settings.pictures().randomizeOrder = 0;
        settings.pictures().playMode = source::kPlayFileList;
        settings.pictures().editDirectories = 0;
        settings.pictures().files.append(folder_ + "/picture.bmp");
        settings.music().enabled = 0;
        std::vector<uint8_t> bytes = settings.saveSections();
        std::ofstream(folder_ + "/Rillmere.ini", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // Runs the saver in the test folder; answers its exit code.
    int rillmere(std::vector<std::string> args) {
        std::string program = std::string(TESSALY_BINARY_DIR) + "/dist/rillmere";
        std::vector<char*> argv{program.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child starts in the test folder, so a relative name such as "first.png" lands there.
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal gives -1, which no exit code (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    platform::RgbaImage read(const std::string& name) {
        platform::RgbaImage image;
        std::string error;
        // EXPECT rather than ASSERT: the fatal form returns without a value, which a function
        // returning an image does not allow.
        EXPECT_TRUE(platform::readPng(folder_ + "/" + name, image, error)) << error;
        return image;
    }

    std::string folder_;
};

// A calm, unlit start shows the picture texel for pixel.
TEST_F(SnapshotTest, FirstFrameOfCalmWaterIsThePicture) {
    writeSettings(false);
    ASSERT_EQ(rillmere({"--snapshot", "first.png", "--time", "0", "--size", "128x96"}), 0);
    platform::RgbaImage image = read("first.png");
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            worst = std::max({worst, std::abs(p[0] - red(x, y)), std::abs(p[1] - green(x, y)),
                              std::abs(p[2] - blue(x, y))});
        }
    // A difference of 1 is tolerated, yet a shift by one pixel still fails: red changes by 2 per
    // column and green by 2 per row.
    EXPECT_LE(worst, 1);
}

TEST_F(SnapshotTest, ASeededRunRepeats) {
    writeSettings(true);
    ASSERT_EQ(rillmere({"--snapshot", "a.png", "--time", "4", "--size", "128x96", "--seed", "11"}), 0);
    ASSERT_EQ(rillmere({"--snapshot", "b.png", "--time", "4", "--size", "128x96", "--seed", "11"}), 0);
    // Same seed, time 0: without this third image the test would also pass if the water never
    // moved.
    ASSERT_EQ(rillmere({"--snapshot", "c.png", "--time", "0", "--size", "128x96", "--seed", "11"}), 0);
    platform::RgbaImage a = read("a.png"), b = read("b.png"), c = read("c.png");
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels) << "four seconds of drops must move the water";
}

TEST_F(SnapshotTest, BadOptionsWriteNothing) {
    writeSettings(false);
    // Exit code 2 answers a size the program rejects, 1 a picture it cannot write because the
    // folder does not exist.
    EXPECT_EQ(rillmere({"--snapshot", "bad.png", "--size", "0x0"}), 2);
    EXPECT_EQ(rillmere({"--snapshot", "missing/dir/bad.png", "--time", "0", "--size", "16x16"}), 1);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/bad.png"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/missing"));
}

}  // namespace
