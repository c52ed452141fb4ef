// Loading pictures by name: extensions, the ".bmp" to ".jpg" fallback and the pack first.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "coms/pack/PackFile.h"
#include "screensaver/loaders/LoadPicture.h"

namespace screensaver {
namespace {

uint8_t redOf(const std::optional<Picture>& p) { return p ? p->rgb[0] : 0; }

TEST(LoadPicture, BitmapsFallBackToTheJpegOfTheSameName) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    watertest::writeBmp(dir / "bitmap.BMP", watertest::solid(4, 4, 11, 0, 0));
    watertest::writeBytes(dir / "missing.jpg", watertest::jpegOf(watertest::solid(16, 16, 250, 0, 0), dir));
    watertest::writeBytes(dir / "broken.bmp", std::vector<uint8_t>{'B', 'M', 1, 2, 3});
    watertest::writeBytes(dir / "broken.jpg", watertest::jpegOf(watertest::solid(16, 16, 120, 0, 0), dir));
    watertest::writeBytes(dir / "photo.JPG", watertest::jpegOf(watertest::solid(16, 16, 60, 0, 0), dir));

    EXPECT_EQ(redOf(loadPicture(dir / "bitmap.BMP")), 11);         // letter case ignored
    EXPECT_NEAR(redOf(loadPicture(dir / "missing.bmp")), 250, 3);  // no bitmap: the JPEG
    EXPECT_NEAR(redOf(loadPicture(dir / "broken.bmp")), 120, 3);   // undecodable: the JPEG
    EXPECT_NEAR(redOf(loadPicture(dir / "photo.JPG")), 60, 3);
    EXPECT_FALSE(loadPicture(dir / "photo"));       // no extension
    EXPECT_FALSE(loadPicture(dir / "bitmap.png"));  // not a picture type of the show
    EXPECT_FALSE(loadPicture(dir / "nothing.jpg"));
    watertest::writeBmp(dir / "fake.jpg", watertest::solid(4, 4, 1, 2, 3));
    EXPECT_FALSE(loadPicture(dir / "fake.jpg"));  // a ".jpg" is decoded as JPEG only
}

TEST(LoadPicture, ThePackIsSearchedByFileNameFirst) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    watertest::writeBytes(dir / "tree/pack/image1.jpg", watertest::jpegOf(watertest::solid(16, 16, 240, 0, 0), dir));
    coms::PackFile builder;
    ASSERT_GT(builder.buildTree((dir / "tree/pack").c_str()), 0u);
    ASSERT_TRUE(builder.write((dir / "pack.dat").c_str()));
    coms::PackFile pack;
    ASSERT_GT(pack.open((dir / "pack.dat").c_str()), 0u);

    // A user's picture of the same name, in another folder and letter case.
    watertest::writeBytes(dir / "user/IMAGE1.JPG", watertest::jpegOf(watertest::solid(16, 16, 30, 0, 0), dir));
    watertest::writeBytes(dir / "user/other.jpg", watertest::jpegOf(watertest::solid(16, 16, 90, 0, 0), dir));
    setPicturePack(&pack);
    const auto shadowed = loadPicture(dir / "user/IMAGE1.JPG");
    const auto loose = loadPicture(dir / "user/other.jpg");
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
