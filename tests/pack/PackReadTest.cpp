// Locating packs in files and reading entries into memory.
#include "PackFixtures.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"

#include <gtest/gtest.h>

using namespace packtest;

namespace {

// Each test gets a folder of its own, the example pack encoded afresh and a reader that is not yet
// open. Tests hand packBytes, or a changed copy, to openBytes and then read entries back through
// packEntry.
class PackRead : public ::testing::Test {
protected:
    testsupport::TempFolder dir{testsupport::Redirect::None};
    PayloadExample example = payloadExample();
    std::string packBytes = encodePack(example.records, example.data);

    // The length comes from count, not from buffer.size(), because a read with limit 0 leaves a
    // terminating zero in the buffer that count does not include.
    static std::string asText(const std::vector<uint8_t>& buffer, uint32_t count) {
        return std::string(reinterpret_cast<const char*>(buffer.data()), count);
    }

    // Opens bytes written to a file of the temporary folder; answers the record count.
    uint32_t openBytes(const std::string& bytes) {
        // The name is the same on every call, so a test that loops over cases reopens the one
        // reader on new bytes and also checks that nothing is carried over.
        writeFile(dir / "pack.dat", bytes);
        return pack.open((dir / "pack.dat").c_str());
    }

    // The whole entry as text, or "(answer N)" when it does not come from the pack.
    std::string packEntry(std::string_view path) {
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        // A loose file on disk gives a different answer from a pack entry, so its text cannot pass
        // for pack data here.
        int answer = pack.readEntry(path, buffer, count);
        return answer == coms::kEntryFromPack ? asText(buffer, count) : "(answer " + std::to_string(answer) + ")";
    }

    coms::PackFile pack;
};

TEST_F(PackRead, FindsPackAtStartOrAfterOtherBytes) {
    // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
    // the E of ELF would become part of the escape.
    const std::string program =
        "\x7f"
        "ELF" +
        patterned(70001, 9);
    struct Case {
        const char* name;
        std::string prefix;
    } cases[] = {{"at byte 0", ""}, {"appended to a program", program}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(openBytes(c.prefix + packBytes), 9u);
        EXPECT_EQ(pack.packStart(), c.prefix.size());
        // The data begins after a 44-byte header and nine records of 96 bytes: 44 + 864 = 908 for
        // the bare pack, and 70005 + 908 = 70913 behind the program bytes.
        EXPECT_EQ(pack.dataRegion(), c.prefix.size() + 44 + 96 * 9);
        EXPECT_EQ(packEntry("sample.jpg"), example.contents[7]);
    }
}

TEST_F(PackRead, FirstOfTwoPacksWins) {
    std::vector<Rec> other = {Rec{"other"}, Rec{"sample.jpg", 0, 0, 5}};
    other[0].offset = 1;
    // Both packs hold a sample.jpg, so the count tells which one was taken: 2 for the one in
    // front, 9 for the example.
    ASSERT_EQ(openBytes(encodePack(other, "first") + packBytes), 2u);
    EXPECT_EQ(packEntry("sample.jpg"), "first");
}

TEST_F(PackRead, NoPackInFilesThatHoldNone) {
    // A count whose directory reaches past the bytes read, or past the 2 MiB window.
    std::string tooMany = encodePack({Rec{"r"}}, "", 0, 30);
    // The pack starts 200 bytes before the 2 MiB mark, but its header and directory need 908
    // bytes. The file holds them whole, yet the directory crosses the end of the window.
    std::string beyondWindow = std::string(2 * 1024 * 1024 - 200, 'x') + packBytes;
    // tooMany claims 30 records, which would need 44 + 96 * 30 = 2924 bytes, while it carries a
    // single one and ends after 140.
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
        EXPECT_EQ(openBytes(c.bytes), 0u);
        EXPECT_FALSE(pack.isOpen());
        EXPECT_FALSE(pack.lastError().empty());
    }
    // Opening a fifo for reading normally waits until a writer appears. The reader has to refuse
    // it, or this test would hang instead of failing.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing", dir.path(), dir / "fifo"}) {
        EXPECT_EQ(pack.open(path.c_str()), 0u) << path;
        EXPECT_FALSE(pack.lastError().empty());
    }
}

TEST_F(PackRead, DamagedFirstSignatureDoesNotHideALaterPack) {
    // The last four bytes read as 2147483647 in little-endian order. A signature with such a
    // header must be passed over and the search continued, so the first pack wins only if its
    // header makes sense. The explicit length 4 fixes how many bytes are taken.
    std::string damaged = signatureBytes() + std::string(8, '\0') + std::string("\xff\xff\xff\x7f", 4);
    EXPECT_EQ(openBytes(damaged + std::string(100, 'y') + packBytes), 9u);
}

TEST_F(PackRead, EntryNamesMatchByLastComponentWithoutCase) {
    ASSERT_EQ(openBytes(packBytes), 9u);
    // Both separators count, even mixed in one path. The first two paths name different folders
    // and still reach record 7, so the folder part plays no role in the match.
    struct Case {
        const char* path;
        int record;
    } cases[] = {{"Rillmere\\images\\sample.jpg", 7},
                 {"pack/images/SAMPLE.JPG", 7},
                 {"LICENSE.TXT", 2},
                 {"C:\\x/Readme.HTM", 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(packEntry(c.path), example.contents[c.record]) << c.path;
    }
}

TEST_F(PackRead, LastMatchingRecordWinsAndFoldersAreNotData) {
    // Two files named a.txt and a folder named b.txt.
    std::vector<Rec> records = {Rec{"r"}, Rec{"a.txt", 0, 0, 3, 2}, Rec{"A.TXT", 0, 3, 4, 3, 1},
                                Rec{"b.txt", 1, 0, 0, 0, 2}};
    // Offset and size cut the shared data: a.txt takes 3 bytes from 0, "one", and A.TXT takes 4
    // bytes from 3, "TWO!".
    ASSERT_EQ(openBytes(encodePack(records, "oneTWO!")), 4u);
    EXPECT_EQ(packEntry("a.txt"), "TWO!");
    // The folder record is skipped, and the full path names nothing on disk either, so neither
    // source answers.
    EXPECT_EQ(packEntry(dir / "b.txt"), "(answer 0)");
}

TEST_F(PackRead, LimitZeroTerminatesAndLimitTenReadsExactlyTen) {
    ASSERT_EQ(openBytes(packBytes), 9u);
    const std::string& license = example.contents[2];
    ASSERT_EQ(license.size(), 3297u);

    std::vector<uint8_t> whole;
    uint32_t count = 0;
    // Limit 0 reads to the end of the entry and appends one zero byte for callers that treat the
    // buffer as text: 3297 bytes are counted, 3298 are held.
    ASSERT_EQ(pack.readEntry("license.txt", whole, count, 0, 0), coms::kEntryFromPack);
    ASSERT_EQ(count, 3297u);
    ASSERT_EQ(whole.size(), 3298u);
    EXPECT_EQ(whole[3297], 0);
    EXPECT_EQ(asText(whole, count), license);

    // With a limit other than zero no terminator is added, so the buffer stays at ten bytes. The
    // 0xEE filling shows that they were really overwritten.
    std::vector<uint8_t> ten(10, 0xEE);
    ASSERT_EQ(pack.readEntry("license.txt", ten, count, 0, 10), coms::kEntryFromPack);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(ten.size(), 10u);
    EXPECT_EQ(asText(ten, 10), license.substr(0, 10));

    // A start past the entry continues into the data that follows it.
    std::vector<uint8_t> spill;
    // The limit is not cut at the end of the entry: of the four bytes from 3295, two are the last
    // of the license and two are the first of record 3.
    ASSERT_EQ(pack.readEntry("license.txt", spill, count, 3295, 4), coms::kEntryFromPack);
    EXPECT_EQ(asText(spill, count), license.substr(3295) + example.contents[3].substr(0, 2));
}

TEST_F(PackRead, HugeSizeInTinyFileReadsOnlyWhatIsThere) {
    // The record claims 4294967280 bytes but only four follow. Count and buffer must go by what
    // the file holds: 4 bytes read, and 5 in the buffer with the terminator.
    std::vector<Rec> records = {Rec{"r"}, Rec{"big", 0, 0, 0xFFFFFFF0u}};
    ASSERT_EQ(openBytes(encodePack(records, "tail")), 2u);
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    ASSERT_EQ(pack.readEntry("big", buffer, count), coms::kEntryFromPack);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_EQ(asText(buffer, count), "tail");
}

TEST_F(PackRead, LooseFileWhenNoPackOrNoEntry) {
    writeFile(dir / "image1.jpg", "loose picture");
    ASSERT_EQ(openBytes(packBytes), 9u);
    coms::PackFile unopened;
    // An open pack without the entry and a reader that never opened one must both fall back to the
    // disk, with the same rules for start and limit.
    for (coms::PackFile* reader : {&pack, &unopened}) {
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        ASSERT_EQ(reader->readEntry(dir / "image1.jpg", buffer, count), coms::kEntryFromFile);
        EXPECT_EQ(asText(buffer, count), "loose picture");
        EXPECT_EQ(buffer.back(), 0);
        std::vector<uint8_t> part;
        ASSERT_EQ(reader->readEntry(dir / "image1.jpg", part, count, 6, 4), coms::kEntryFromFile);
        EXPECT_EQ(asText(part, count), "pict");
        // Start 10 of the 13 characters leaves "ure". The vector is reused on purpose: it still
        // holds the four bytes of the read before.
        ASSERT_EQ(reader->readEntry(dir / "image1.jpg", part, count, 10, 0), coms::kEntryFromFile);
        EXPECT_EQ(asText(part, count), "ure");
    }
    // Relative names are taken against the current directory.
    std::string previous = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    // This check does not stop the test on failure, so the next line still restores the current
    // directory, which the whole process shares.
    EXPECT_EQ(unopened.readEntry("image1.jpg", buffer, count), coms::kEntryFromFile);
    platform::setCurrentDirectory(previous);
}

TEST_F(PackRead, NotFoundLeavesBufferAndCountAlone) {
    ASSERT_EQ(openBytes(packBytes), 9u);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& path : {dir / "absent.jpg", dir / "fifo", dir.path()}) {
        SCOPED_TRACE(path);
        // The odd starting values reveal any write: a failed read may neither clear the buffer nor
        // reset the count.
        std::vector<uint8_t> buffer = {1, 2, 3};
        uint32_t count = 77;
        EXPECT_EQ(pack.readEntry(path, buffer, count), coms::kEntryNotFound);
        EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(count, 77u);
    }
}

TEST_F(PackRead, ReopeningDropsThePreviousPack) {
    ASSERT_EQ(openBytes(packBytes), 9u);
    // A failed open still closes the earlier pack, so the reader does not go on answering from a
    // file the caller has left.
    EXPECT_EQ(pack.open((dir / "missing").c_str()), 0u);
    EXPECT_EQ(pack.recordCount(), 0u);
    EXPECT_EQ(packEntry("sample.jpg"), "(answer 0)");
}

TEST(PackSelf, OwnProgramHoldsNoSignature) {
    // A program that carries a pack searches its own file first: its code must not hold
    // the signature, or open(nullptr) would find that instead.
    coms::PackFile pack;
    EXPECT_EQ(pack.open(nullptr), 0u);
    // The raw search is stricter than open, which also passes over a signature with a senseless
    // header. It means that nothing linked into this program, test helpers included, may hold the
    // signature as one plain literal.
    EXPECT_EQ(readFile(platform::selfExecutable()).find(signatureBytes()), std::string::npos);
}

}  // namespace
