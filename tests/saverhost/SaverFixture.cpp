/*
 * Prepares what the real program needs for a test run and starts it: bitmaps built byte by byte in
 * memory, a settings file made from a source::config, and a child process spawned in a chosen
 * folder. Both picture writers go through writeBmp and differ only in the function that gives each
 * pixel. A test writes its pictures and settings first, then starts the program in the folder that
 * holds them, and has to reap the returned process itself.
 */
#include "SaverFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "source/config.h"
#include "tests/support/Files.h"

extern char** environ;

namespace saverhost_test {

namespace {

// Appends the lowest byte first, as BMP fields are stored: 54 becomes 36 00 00 00 in hexadecimal.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes a 24-bit bottom-up BMP whose pixels (0xRRGGBB) the function gives.
void writeBmp(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& rgbAt) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> bmp = {'B', 'M'};
    // The pixels follow 54 bytes of headers: 14 for the file header and 40 for the info header.
    put32(bmp, 54 + rowBytes * height);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, static_cast<uint32_t>(width));
    put32(bmp, static_cast<uint32_t>(height));
    put16(bmp, 1);
    put16(bmp, 24);
    // Zeros for compression (none), image size (may be zero when uncompressed), both resolutions
    // and both palette counts.
    for (int i = 0; i < 6; ++i) put32(bmp, 0);
    // A positive height in the header means the bottom row is stored first, so y runs downwards to
    // 0 while rgbAt still counts from the top.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = rgbAt(x, y);
            // BMP stores blue, green, red, so the lowest byte of 0xRRGGBB goes first.
            bmp.push_back(static_cast<uint8_t>(rgb));
            bmp.push_back(static_cast<uint8_t>(rgb >> 8));
            bmp.push_back(static_cast<uint8_t>(rgb >> 16));
        }
        // Fills the row up to rowBytes; for a width of 5 this adds one zero byte.
        bmp.resize(bmp.size() + rowBytes - static_cast<uint32_t>(width) * 3, 0);
    }
    testsupport::writeBytes(path, bmp);
}

}  // namespace

void writePatternBmp(const std::string& path, int width, int height) {
    writeBmp(path, width, height, [](int x, int y) {
        return static_cast<uint32_t>(patternRed(x, y)) << 16 | static_cast<uint32_t>(patternGreen(x, y)) << 8 |
               patternBlue(x, y);
    });
}

void writeSolidBmp(const std::string& path, int width, int height, uint32_t rgb) {
    writeBmp(path, width, height, [rgb](int, int) { return rgb; });
}

void writeSettings(const std::string& folder, const std::string& picture, bool ripples) {
    writeSettings(folder, std::vector<std::string>{picture}, ripples);
}

void writeSettings(const std::string& folder, const std::vector<std::string>& pictures, bool ripples) {
    // Starts from a default config, so whatever isn't set below is saved with its default.
    source::config settings;
    settings.water().waterRipple = ripples ? 1 : 0;
    settings.water().randomColor = ripples ? 1 : 0;
    settings.pictures().enabled = 1;
    settings.pictures().randomizeOrder = 0;
    settings.pictures().playMode = source::kPlayFileList;
    settings.pictures().editDirectories = 0;
    for (const std::string& picture : pictures) settings.pictures().files.append(picture);
    settings.music().enabled = 0;
    testsupport::writeBytes(folder + "/Rillmere.ini", settings.saveSections());
}

pid_t startRillmere(const std::string& folder, std::vector<std::string> args, const std::string& output,
                    const std::string& errors) {
    std::string program = std::string(TESSALY_BINARY_DIR) + "/dist/rillmere";
    // The argument pointers lead into program and args themselves, so neither may be changed or
    // destroyed until the spawn has returned.
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they were added, so relative output and error paths are opened
    // inside folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns an error number and may leave pid unspecified on failure, hence the
    // explicit -1. The child gets this process's environment, including variables a test has set.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace saverhost_test
