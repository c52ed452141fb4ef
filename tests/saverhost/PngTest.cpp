/*
 * Writes small images to a temporary folder and reads them back, then provokes failures in both
 * directions. Besides the pixels it checks what is left on disk: one readable file after a
 * success, none after a failed write.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/png/PngFile.h"
#include "tests/support/TempFolder.h"

using namespace platform;

namespace {

TEST(PngFile, RoundTripKeepsEveryPixelAndTheUsualPermissions) {
    testsupport::TempFolder folder{testsupport::Redirect::None};
    RgbaImage image;
    image.width = 5;
    image.height = 3;
    // Sixty bytes, wrapped at 256 (i = 16 gives 272, stored as 16). No two are equal, so swapped
    // channels or rows would show.
    for (int i = 0; i < 5 * 3 * 4; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 17));
    std::string path = folder.path() + "/frame.png", error;
    ASSERT_TRUE(writePng(path, image, error)) << error;
    RgbaImage back;
    ASSERT_TRUE(readPng(path, back, error)) << error;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IRGRP) << "not left private as a temporary file is";
    // Nothing but the picture is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(PngFile, FailuresLeaveNoFileAndSayWhy) {
    testsupport::TempFolder folder{testsupport::Redirect::None};
    std::string error;
    RgbaImage empty;
    EXPECT_FALSE(writePng(folder.path() + "/empty.png", empty, error));
    // Sixteen bytes are exactly 2 x 2 x 4, so only the folder can be at fault.
    RgbaImage image{2, 2, std::vector<uint8_t>(16, 255)};
    EXPECT_FALSE(writePng(folder.path() + "/no/such/folder.png", image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    // A correct PNG signature followed by text, so checking the signature alone isn't enough.
    std::ofstream(folder.path() + "/broken.png") << "\x89PNG\r\n\x1a\n not really";
    RgbaImage read;
    EXPECT_FALSE(readPng(folder.path() + "/broken.png", read, error));
    EXPECT_EQ(read.width, 0);
}

}  // namespace
