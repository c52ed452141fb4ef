// Locating packs in files and reading entries into memory.
#include "PackFixtures.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"

#include <gtest/gtest.h>

using namespace packtest;

namespace {

class PackRead : public ::testing::Test {
protected:
    TempDir dir;
    PayloadExample example = payloadExample();
    std::string packBytes = encodePack(example.records, example.data);

    static std::string asText(const std::vector<uint8_t>& buffer, uint32_t count) {
        return std::string(reinterpret_cast<const char*>(buffer.data()), count);
    }
};

TEST_F(PackRead, FindsPackAtStartOrAfterOtherBytes) {
    const std::string program = "\x7f" "ELF" + patterned(70001, 9);
    struct Case {
        const char* name;
        std::string prefix;
    } cases[] = {{"at byte 0", ""}, {"appended to a program", program}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "file", c.prefix + packBytes);
        coms::PackFile pack;
        ASSERT_EQ(pack.open((dir / "file").c_str()), 9u);
        EXPECT_EQ(pack.packStart(), c.prefix.size());
        EXPECT_EQ(pack.dataRegion(), c.prefix.size() + 44 + 96 * 9);
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        ASSERT_EQ(pack.readEntry("sample.jpg", buffer, count), coms::kEntryFromPack);
        EXPECT_EQ(asText(buffer, count), example.contents[7]);
    }
}

TEST_F(PackRead, FirstOfTwoPacksWins) {
    std::vector<Rec> other = {Rec{"other"}, Rec{"sample.jpg", 0, 0, 5}};
    other[0].offset = 1;
    writeFile(dir / "two", encodePack(other, "first") + packBytes);
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "two").c_str()), 2u);
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    ASSERT_EQ(pack.readEntry("sample.jpg", buffer, count), coms::kEntryFromPack);
    EXPECT_EQ(asText(buffer, count), "first");
}

TEST_F(PackRead, NoPackInFilesThatHoldNone) {
    std::string head = packBytes.substr(0, 44);
    // A count whose directory reaches past the bytes read, or past the 2 MiB window.
    std::string tooMany = encodePack({Rec{"r"}}, "", 0, 30);
    std::string beyondWindow = std::string(2 * 1024 * 1024 - 200, 'x') + packBytes;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"shorter than a signature", signatureBytes().substr(0, 20)},
                 {"signature only", signatureBytes()},
                 {"no signature", patterned(5000, 1)},
                 {"directory past the end", tooMany},
                 {"directory past 2 MiB", beyondWindow},
                 {"zero records", encodePack({}, "")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "f", c.bytes);
        coms::PackFile pack;
        EXPECT_EQ(pack.open((dir / "f").c_str()), 0u);
        EXPECT_FALSE(pack.isOpen());
        EXPECT_FALSE(pack.lastError().empty());
    }
    coms::PackFile pack;
    EXPECT_EQ(pack.open((dir / "missing").c_str()), 0u);
    EXPECT_EQ(pack.open(dir.path().c_str()), 0u);
}

TEST_F(PackRead, DamagedFirstSignatureDoesNotHideALaterPack) {
    std::string damaged = signatureBytes() + std::string(8, '\0') + std::string("\xff\xff\xff\x7f", 4);
    writeFile(dir / "f", damaged + std::string(100, 'y') + packBytes);
    coms::PackFile pack;
    EXPECT_EQ(pack.open((dir / "f").c_str()), 9u);
}

TEST_F(PackRead, EntryNamesMatchByLastComponentWithoutCase) {
    writeFile(dir / "pack.dat", packBytes);
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "pack.dat").c_str()), 9u);
    struct Case {
        const char* path;
        int record;
    } cases[] = {{"Rillmere\\images\\sample.jpg", 7}, {"pack/images/SAMPLE.JPG", 7}, {"LICENSE.TXT", 2},
                 {"C:\\x/Readme.HTM", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        ASSERT_EQ(pack.readEntry(c.path, buffer, count), coms::kEntryFromPack);
        EXPECT_EQ(asText(buffer, count), example.contents[c.record]);
    }
}

TEST_F(PackRead, LastMatchingRecordWinsAndFoldersAreNotData) {
    // Two files named a.txt and a folder named b.txt.
    std::vector<Rec> records = {Rec{"r"}, Rec{"a.txt", 0, 0, 3, 2}, Rec{"A.TXT", 0, 3, 4, 3, 1},
                                Rec{"b.txt", 1, 0, 0, 0, 2}};
    writeFile(dir / "p", encodePack(records, "oneTWO!"));
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "p").c_str()), 4u);
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    ASSERT_EQ(pack.readEntry("a.txt", buffer, count), coms::kEntryFromPack);
    EXPECT_EQ(asText(buffer, count), "TWO!");
    EXPECT_EQ(pack.readEntry(dir / "b.txt", buffer, count), coms::kEntryNotFound);
}

TEST_F(PackRead, LimitZeroTerminatesAndLimitTenReadsExactlyTen) {
    writeFile(dir / "pack.dat", packBytes);
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "pack.dat").c_str()), 9u);
    const std::string& license = example.contents[2];
    ASSERT_EQ(license.size(), 3297u);

    std::vector<uint8_t> whole;
    uint32_t count = 0;
    ASSERT_EQ(pack.readEntry("license.txt", whole, count, 0, 0), coms::kEntryFromPack);
    ASSERT_EQ(count, 3297u);
    ASSERT_EQ(whole.size(), 3298u);
    EXPECT_EQ(whole[3297], 0);
    EXPECT_EQ(asText(whole, count), license);

    std::vector<uint8_t> ten(10, 0xEE);
    ASSERT_EQ(pack.readEntry("license.txt", ten, count, 0, 10), coms::kEntryFromPack);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(ten.size(), 10u);
    EXPECT_EQ(asText(ten, 10), license.substr(0, 10));

    // A start past the entry continues into the data that follows it.
    std::vector<uint8_t> spill;
    ASSERT_EQ(pack.readEntry("license.txt", spill, count, 3295, 4), coms::kEntryFromPack);
    EXPECT_EQ(asText(spill, count), license.substr(3295) + example.contents[3].substr(0, 2));
}

TEST_F(PackRead, HugeSizeInTinyFileReadsOnlyWhatIsThere) {
    std::vector<Rec> records = {Rec{"r"}, Rec{"big", 0, 0, 0xFFFFFFF0u}};
    writeFile(dir / "p", encodePack(records, "tail"));
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "p").c_str()), 2u);
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    ASSERT_EQ(pack.readEntry("big", buffer, count), coms::kEntryFromPack);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_EQ(asText(buffer, count), "tail");
}

TEST_F(PackRead, LooseFileWhenNoPackOrNoEntry) {
    writeFile(dir / "pack.dat", packBytes);
    writeFile(dir / "image1.jpg", "loose picture");
    coms::PackFile withPack;
    ASSERT_EQ(withPack.open((dir / "pack.dat").c_str()), 9u);
    coms::PackFile unopened;
    for (coms::PackFile* pack : {&withPack, &unopened}) {
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        ASSERT_EQ(pack->readEntry(dir / "image1.jpg", buffer, count), coms::kEntryFromFile);
        EXPECT_EQ(asText(buffer, count), "loose picture");
        EXPECT_EQ(buffer.back(), 0);
        std::vector<uint8_t> part;
        ASSERT_EQ(pack->readEntry(dir / "image1.jpg", part, count, 6, 4), coms::kEntryFromFile);
        EXPECT_EQ(asText(part, count), "pict");
    }
    // Relative names are taken against the current directory.
    std::string previous = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir.path().string()));
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    EXPECT_EQ(unopened.readEntry("image1.jpg", buffer, count), coms::kEntryFromFile);
    platform::setCurrentDirectory(previous);
}

TEST_F(PackRead, NotFoundLeavesBufferAndCountAlone) {
    writeFile(dir / "pack.dat", packBytes);
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "pack.dat").c_str()), 9u);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& path : {dir / "absent.jpg", dir / "fifo", dir.path().string()}) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> buffer = {1, 2, 3};
        uint32_t count = 77;
        EXPECT_EQ(pack.readEntry(path, buffer, count), coms::kEntryNotFound);
        EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(count, 77u);
    }
}

TEST_F(PackRead, ReopeningDropsThePreviousPack) {
    writeFile(dir / "pack.dat", packBytes);
    coms::PackFile pack;
    ASSERT_EQ(pack.open((dir / "pack.dat").c_str()), 9u);
    EXPECT_EQ(pack.open((dir / "missing").c_str()), 0u);
    EXPECT_EQ(pack.recordCount(), 0u);
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    EXPECT_EQ(pack.readEntry("sample.jpg", buffer, count), coms::kEntryNotFound);
}

TEST(PackSelf, OwnProgramHoldsNoSignature) {
    // A program that carries a pack searches its own file first: its code must not hold
    // the signature, or open(nullptr) would find that instead.
    coms::PackFile pack;
    EXPECT_EQ(pack.open(nullptr), 0u);
    EXPECT_EQ(readFile(platform::selfExecutable()).find(signatureBytes()), std::string::npos);
}

}  // namespace
