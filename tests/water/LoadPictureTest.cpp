// Loading pictures by name: extensions, the ".bmp" to ".jpg" fallback and the pack first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Fixtures.h"
#include "coms/pack/PackFile.h"
#include "screensaver/loaders/LoadPicture.h"

namespace screensaver {
namespace {

// The first pixel's red tells which fixture was loaded. Zero stands for no picture, so values
// compared through it must lie clear of 0 by more than their tolerance.
uint8_t redOf(const PictureResult& p) { return p ? p->rgb[0] : 0; }

TEST(LoadPicture, BitmapsFallBackToTheJpegOfTheSameName) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    // Each file gets its own red, so a picture from the wrong file can't pass. Bitmaps keep it
    // exactly; the JPEG ones are compared within 3.
    watertest::writeBmp(dir / "bitmap.BMP", watertest::solid(4, 4, 11, 0, 0));
    watertest::writeBytes(dir / "missing.jpg", watertest::jpegOf(watertest::solid(16, 16, 250, 0, 0), dir));
    // Starts with the right signature but ends after 5 bytes, so the file is found and the failure
    // comes from decoding.
    watertest::writeBytes(dir / "broken.bmp", std::vector<uint8_t>{'B', 'M', 1, 2, 3});
    watertest::writeBytes(dir / "broken.jpg", watertest::jpegOf(watertest::solid(16, 16, 120, 0, 0), dir));
    watertest::writeBytes(dir / "photo.JPG", watertest::jpegOf(watertest::solid(16, 16, 60, 0, 0), dir));

    EXPECT_EQ(redOf(loadPicture(dir / "bitmap.BMP")), 11);         // letter case ignored
    EXPECT_NEAR(redOf(loadPicture(dir / "missing.bmp")), 250, 3);  // no bitmap: the JPEG
    EXPECT_NEAR(redOf(loadPicture(dir / "broken.bmp")), 120, 3);   // undecodable: the JPEG
    EXPECT_NEAR(redOf(loadPicture(dir / "photo.JPG")), 60, 3);
    // Bitmap data under a JPEG name, to be refused, not recognised by content.
    watertest::writeBmp(dir / "fake.jpg", watertest::solid(4, 4, 1, 2, 3));
    const std::vector<uint8_t> jpeg = watertest::jpegOf(watertest::speckled(64, 64), dir);
    watertest::writeBytes(dir / "cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 10));
    // The link's target is not created, which has to be told apart from a name with nothing behind
    // it.
    std::filesystem::create_symlink(dir / "gone.jpg", dir / "link.jpg");
    std::filesystem::create_directory(dir / "folder.jpg");

    // What cannot be shown says why, for the show's message.
    struct Case {
        const char* name;
        const char* problem;
    };
    for (const Case& c :
         {Case{"photo", "is neither a .bmp nor a .jpg picture"},  // no extension
          Case{"bitmap.png", "is neither a .bmp nor a .jpg picture"}, Case{"nothing.jpg", "does not exist"},
          Case{"nothing.bmp", "does not exist"}, Case{"link.jpg", "is a link to a file that does not exist"},
          Case{"folder.jpg", "is a folder"},
          Case{"fake.jpg", "is not a JPEG picture"},  // a ".jpg" is decoded as JPEG only
          Case{"cut.jpg", "is cut short"}}) {
        const PictureResult result = loadPicture(dir / c.name);
        EXPECT_FALSE(result) << c.name;
        // Just the beginning is compared, so a message may go on with details after the expected
        // words.
        EXPECT_EQ(result.problem.substr(0, std::strlen(c.problem)), c.problem) << c.name << ": " << result.problem;
    }
}

TEST(LoadPicture, ThePackIsSearchedByFileNameFirst) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    watertest::writeBytes(dir / "tree/pack/image1.jpg", watertest::jpegOf(watertest::solid(16, 16, 240, 0, 0), dir));
    // One object builds and writes the pack, another opens it from disk, so the lookup runs on
    // what was actually stored.
    coms::PackFile builder;
    ASSERT_GT(builder.buildTree((dir / "tree/pack").c_str()), 0u);
    ASSERT_TRUE(builder.write((dir / "pack.dat").c_str()));
    coms::PackFile pack;
    ASSERT_GT(pack.open((dir / "pack.dat").c_str()), 0u);

    // A user's picture of the same name, in another folder and letter case.
    watertest::writeBytes(dir / "user/IMAGE1.JPG", watertest::jpegOf(watertest::solid(16, 16, 30, 0, 0), dir));
    watertest::writeBytes(dir / "user/other.jpg", watertest::jpegOf(watertest::solid(16, 16, 90, 0, 0), dir));
    // The loader is handed a pointer to a local object. It is reset to null below, before pack
    // goes out of scope, so that later loads don't reach a destroyed pack.
    setPicturePack(&pack);
    // The folder and letter case differ from the packed entry, yet the packed red of 240 must win
    // over the 30 on disk.
    const auto shadowed = loadPicture(dir / "user/IMAGE1.JPG");
    // The pack holds no such name, so the search has to go on to the file itself.
    const auto loose = loadPicture(dir / "user/other.jpg");
    // A bare name without a folder, which the pack must answer.
    const auto builtIn = loadPicture("image1.jpg");
    setPicturePack(nullptr);
    EXPECT_NEAR(redOf(shadowed), 240, 3);
    EXPECT_NEAR(redOf(loose), 90, 3);
    EXPECT_NEAR(redOf(builtIn), 240, 3);
    // Without the pack the file on disk is read.
    EXPECT_NEAR(redOf(loadPicture(dir / "user/IMAGE1.JPG")), 30, 3);
}

}  // namespace
}  // namespace screensaver
