// Filling the record table from a folder and writing packs.
#include "PackFixtures.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <set>

using namespace packtest;

namespace {

// Builds record tables from small folder trees, writes them as packs and checks the result against
// bytes and digests worked out here with OpenSSL rather than by the code under test. The usual
// path is writeFile to lay out a tree, buildTree to number it, write to produce the pack, then
// either a raw look at the bytes or a second PackFile that opens the output. buildTree must come
// before write, since write works from the table it leaves. Failures show as a count of 0 or a
// false result, with the reason in lastError.
std::string nameOf(const coms::PackRecord& record) { return std::string(record.name, strnlen(record.name, 64)); }

// GoogleTest makes a new fixture object for each test, so a test starts with its own temporary
// folder and a PackFile that has no records yet.
class PackBuild : public ::testing::Test {
protected:
    testsupport::TempFolder dir{testsupport::Redirect::None};
    coms::PackFile pack;

    // Runs f with the current directory set to folder.
    template <typename F>
    void inFolder(const fs::path& folder, F f) {
        // The current directory belongs to the whole process, so it is put back before the next
        // test. A failed ASSERT inside f returns from the lambda alone, which means the restoring
        // call below still runs.
        std::string previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDirectory(folder.string()));
        f();
        platform::setCurrentDirectory(previous);
    }
};

// Numbering goes down before it goes sideways: R is 0, A is 1, B is 2, c is 3, and only then comes
// A's sibling d as 4.
TEST_F(PackBuild, NestedFoldersNumberDepthFirst) {
    writeFile(dir / "R/A/B/c", "c");
    writeFile(dir / "R/d", "d");
    ASSERT_EQ(pack.buildTree((dir / "R").c_str()), 5u);
    const auto& r = pack.records();
    std::vector<std::string> names;
    for (const auto& record : r) names.push_back(nameOf(record));
    EXPECT_EQ(names, (std::vector<std::string>{"R", "A", "B", "c", "d"}));
    // Links are record indexes. A's next jumps over its whole subtree (2 and 3) to d, and d's prev
    // leads back to 1.
    EXPECT_EQ(r[1].next, 4u);
    EXPECT_EQ(r[4].prev, 1u);
    EXPECT_EQ(r[1].firstChild, 2u);
    EXPECT_EQ(r[2].firstChild, 3u);
    EXPECT_EQ((std::vector<uint32_t>{r[1].parent, r[2].parent, r[3].parent, r[4].parent}),
              (std::vector<uint32_t>{0, 1, 2, 0}));
    // Folders count subfolders in offset and files in size; the root the other way round.
    EXPECT_EQ((std::vector<uint32_t>{r[1].isDirectory, r[1].offset, r[1].size}), (std::vector<uint32_t>{1, 1, 0}));
    EXPECT_EQ((std::vector<uint32_t>{r[2].isDirectory, r[2].offset, r[2].size}), (std::vector<uint32_t>{1, 0, 1}));
    // The root is a folder, yet its isDirectory is 0, so code walking the table has to know record
    // 0 by its position and not by this flag.
    EXPECT_EQ((std::vector<uint32_t>{r[0].isDirectory, r[0].offset, r[0].size}), (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(r[3].isDirectory, 0u);
}

TEST_F(PackBuild, PictureFolderGivesByteExactPack) {
    // 3 * 262144 + 17 = 786449 bytes, so the copy ends on a partial chunk, and the next file has
    // to start at an uneven offset.
    const std::string one = patterned(3 * 256 * 1024 + 17, 1);  // several chunks
    const std::string two = patterned(1000, 2);
    writeFile(dir / "pack/image1.jpg", one);
    writeFile(dir / "pack/image2.jpg", two);
    inFolder(dir.path(), [&] {
        ASSERT_EQ(pack.buildTree("pack"), 3u);
        ASSERT_TRUE(pack.write(nullptr)) << pack.lastError();  // "%s.pck" of the root's name
    });
    const std::string bytes = readFile(dir / "pack.pck");
    // The head is 24 signature bytes and five 4-byte words, 44 in all. Three records of 96 bytes
    // follow, so the data starts at 332.
    const size_t dataStart = 44 + 3 * 96;
    ASSERT_EQ(bytes.size(), dataStart + one.size() + two.size());
    EXPECT_EQ(bytes.substr(0, 24), signatureBytes());
    // The head words in order: zero, total size, record count, the word that is nonzero when the
    // pack carries a digest, and zero.
    EXPECT_EQ((std::vector<uint32_t>{wordAt(bytes, 24), wordAt(bytes, 28), wordAt(bytes, 32), wordAt(bytes, 36),
                                     wordAt(bytes, 40)}),
              (std::vector<uint32_t>{0, static_cast<uint32_t>(bytes.size()), 3, 0x36353253, 0}));
    // A record is a 64-byte name and eight words: checksum at 64, isDirectory 68, offset 72, size
    // 76, next 80, prev 84, parent 88, firstChild 92. For example, field(1, 80) reads the next
    // link of image1.jpg at byte 44 + 96 + 80 = 220.
    auto field = [&](int record, int offset) { return wordAt(bytes, 44 + 96 * record + offset); };
    EXPECT_EQ(bytes.substr(44, 32), std::string("pack") + std::string(28, '\0'));
    // The root name's tail holds the SHA-256 of the data's one piece's SHA-256, the head, then
    // the directory with that tail as zeros.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data() + dataStart), bytes.size() - dataStart, digest);
    std::string covered = std::string(reinterpret_cast<const char*>(digest), 32) + bytes.substr(0, dataStart);
    // The digest cannot cover itself, so its place counts as zeros. In covered it follows the
    // 32-byte piece digest, the 44-byte head and the first half of the root name: bytes 108 to
    // 139.
    std::fill_n(covered.begin() + 32 + 44 + 32, 32, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), digest);
    EXPECT_EQ(bytes.substr(44 + 32, 32), std::string(reinterpret_cast<const char*>(digest), 32));
    // Two files and no subfolder: with unequal counts, a root whose offset and size were exchanged
    // would fail here.
    EXPECT_EQ((std::vector<uint32_t>{field(0, 72), field(0, 76)}), (std::vector<uint32_t>{2, 0}));
    EXPECT_EQ(bytes.substr(44 + 96, 64), std::string("image1.jpg") + std::string(54, '\0'));
    EXPECT_EQ((std::vector<uint32_t>{field(1, 64), field(1, 72), field(1, 76), field(1, 80)}),
              (std::vector<uint32_t>{byteSum(one), 0, static_cast<uint32_t>(one.size()), 2}));
    // Offsets count from the start of the data, not of the pack, so image2.jpg lies at 786449, the
    // length of image1.jpg. Its prev is record 1.
    EXPECT_EQ((std::vector<uint32_t>{field(2, 64), field(2, 72), field(2, 76), field(2, 84)}),
              (std::vector<uint32_t>{byteSum(two), static_cast<uint32_t>(one.size()), 1000, 1}));
    EXPECT_EQ(bytes.substr(dataStart), one + two);
    EXPECT_EQ(pack.totalSize(), bytes.size());
}

TEST_F(PackBuild, EmptyFoldersKeptDotNamesLeftOut) {
    fs::create_directories(dir / "R/empty");
    fs::create_directories(dir / "R/.svn/deep");
    writeFile(dir / "R/.svn/entries", "x");
    writeFile(dir / "R/.hidden", "secret");
    writeFile(dir / "R/f", "file");
    // R, empty and f. The dot folder is left out with all it holds, so entries and deep add no
    // records either.
    ASSERT_EQ(pack.buildTree((dir / "R").c_str()), 3u);
    EXPECT_EQ(nameOf(pack.records()[1]), "empty");
    EXPECT_EQ(pack.records()[1].isDirectory, 1u);
    // Index 0 is the root, which is nobody's child, so 0 can stand for "no child".
    EXPECT_EQ(pack.records()[1].firstChild, 0u);
    ASSERT_TRUE(pack.write((dir / "r.pck").c_str()));

    coms::PackFile reader;
    ASSERT_EQ(reader.open((dir / "r.pck").c_str()), 3u);
    fs::create_directory(dir / "out");
    // The result is the number of bytes extracted, here the length of "file", and not the number
    // of records, which is 3.
    EXPECT_EQ(reader.extractTree((dir / "out").c_str()), 4u);
    EXPECT_TRUE(fs::is_directory(dir / "out/R/empty"));
    EXPECT_TRUE(fs::is_empty(dir / "out/R/empty"));
    EXPECT_EQ(readFile(dir / "out/R/f"), "file");
    EXPECT_FALSE(fs::exists(dir / "out/R/.hidden"));
    EXPECT_FALSE(fs::exists(dir / "out/R/.svn"));
}

TEST_F(PackBuild, WithoutANameTakesTheSingleSubfolder) {
    fs::create_directories(dir / "cwd/.git");
    fs::create_directories(dir / "cwd/Payload");
    writeFile(dir / "cwd/setup", "program");
    writeFile(dir / "cwd/Payload/a", "a");
    inFolder(dir / "cwd", [&] {
        // Payload is the single candidate, because .git has a dot name and setup is a plain file.
        // The two records are Payload and a.
        EXPECT_EQ(pack.buildTree(nullptr), 2u);
        EXPECT_EQ(nameOf(pack.records()[0]), "Payload");
    });
    fs::create_directories(dir / "cwd/Second");
    inFolder(dir / "cwd", [&] {
        EXPECT_EQ(pack.buildTree(nullptr), 0u);
        EXPECT_NE(pack.lastError().find("2 folders, not exactly one"), std::string::npos);
    });
    EXPECT_EQ(pack.buildTree((dir / "missing").c_str()), 0u);
    EXPECT_FALSE(pack.lastError().empty());
}

// Data over several 4 MiB pieces: each piece's SHA-256 goes into the pack's, and damage in
// any piece, the short last one included, is found on reading.
TEST_F(PackBuild, DigestCoversEveryPieceOfTheData) {
    const size_t piece = 4 * 1024 * 1024;
    // Two full pieces and a third of 100 bytes. The three piece digests make 96 bytes in front of
    // the head and directory.
    const std::string data = patterned(2 * piece + 100, 3);
    writeFile(dir / "R/big.bin", data);
    ASSERT_EQ(pack.buildTree((dir / "R").c_str()), 2u);
    ASSERT_TRUE(pack.write((dir / "r.pck").c_str())) << pack.lastError();
    std::string bytes = readFile(dir / "r.pck");
    const size_t dataStart = 44 + 2 * 96;
    std::string covered;
    for (size_t at = 0; at < data.size(); at += piece) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        const std::string part = data.substr(at, piece);
        SHA256(reinterpret_cast<const unsigned char*>(part.data()), part.size(), digest);
        covered.append(reinterpret_cast<const char*>(digest), 32);
    }
    covered += bytes.substr(0, dataStart);
    // Counted from the end, because the number of piece digests in front depends on the data. Here
    // covered has 96 + 236 = 332 bytes, and the zeros go to 172 through 203.
    std::fill_n(covered.end() - static_cast<long>(dataStart) + 44 + 32, 32, '\0');
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), digest);
    EXPECT_EQ(bytes.substr(44 + 32, 32), std::string(reinterpret_cast<const char*>(digest), 32));

    std::string detail;
    coms::PackFile read;
    ASSERT_EQ(read.open((dir / "r.pck").c_str()), 2u);
    EXPECT_EQ(read.checkDigest(detail), coms::DigestCheck::Matches) << detail;
    // One position is in the second piece, the other is the last byte of the short third piece.
    for (size_t at : {dataStart + piece + 7, bytes.size() - 1}) {
        SCOPED_TRACE(at);
        std::string damaged = bytes;
        // Flipping a bit always changes the byte, whatever the pattern put there.
        damaged[at] ^= 0x04;
        writeFile(dir / "d.pck", damaged);
        // Opening still succeeds, since head and directory are intact. Damage in the data comes to
        // light in checkDigest.
        ASSERT_EQ(read.open((dir / "d.pck").c_str()), 2u);
        EXPECT_EQ(read.checkDigest(detail), coms::DigestCheck::Differs);
        EXPECT_NE(detail.find("its SHA-256 is"), std::string::npos) << detail;
    }
}

// A root name too long to leave the digest room is packed without one, and says so.
TEST_F(PackBuild, LongRootNameIsPackedWithoutADigest) {
    const std::string name(40, 'r');
    writeFile(fs::path(dir.path()) / name / "a.txt", "abc");
    ASSERT_EQ(pack.buildTree((fs::path(dir.path()) / name).c_str()), 2u);
    // The 40-byte name reaches into the last 32 bytes of the field, where the digest would go.
    // write still returns true, so here lastError carries a notice and not a failure.
    ASSERT_TRUE(pack.write((dir / "l.pck").c_str()));
    EXPECT_NE(pack.lastError().find("packed without a digest"), std::string::npos) << pack.lastError();
    const std::string bytes = readFile(dir / "l.pck");
    EXPECT_EQ(wordAt(bytes, 36), 0u);
    EXPECT_EQ(bytes.substr(44, 64), name + std::string(24, '\0'));
    coms::PackFile read;
    ASSERT_EQ(read.open((dir / "l.pck").c_str()), 2u);
    std::string detail;
    EXPECT_EQ(read.checkDigest(detail), coms::DigestCheck::Absent);
}

TEST_F(PackBuild, RefusesNamesAndTreesTheFormatCannotHold) {
    writeFile(fs::path(dir.path()) / "fits" / std::string(63, 'n'), "");
    // 63 bytes and the closing zero fill the 64-byte name field exactly.
    EXPECT_EQ(pack.buildTree((dir / "fits").c_str()), 2u);
    writeFile(fs::path(dir.path()) / "long" / std::string(64, 'n'), "");
    EXPECT_EQ(pack.buildTree((dir / "long").c_str()), 0u);
    EXPECT_NE(pack.lastError().find("63 bytes"), std::string::npos);
    // The build of "fits" had left two records. A refused build must not leave them, or a part of
    // the new tree, for a later write.
    EXPECT_EQ(pack.recordCount(), 0u);
    // On Linux a backslash is an ordinary character in a file name, so this is one file called
    // a\b.
    writeFile(dir / "slash/a\\b", "");
    EXPECT_EQ(pack.buildTree((dir / "slash").c_str()), 0u);

    // 10,000 records including the root fit; one more does not.
    fs::create_directories(dir / "many/sub");
    for (int i = 0; i < 9998; ++i) std::ofstream(fs::path(dir.path()) / "many/sub" / std::to_string(i));
    // The root, sub and the 9998 files make exactly 10000.
    EXPECT_EQ(pack.buildTree((dir / "many").c_str()), 10000u) << pack.lastError();
    std::ofstream(fs::path(dir.path()) / "many/one-more");
    fs::create_directories(dir / "many/two/more");
    EXPECT_EQ(pack.buildTree((dir / "many").c_str()), 0u);
    // one-more, two and two/more bring the total to 10003. The message gives the full count, so
    // counting has to go on past the limit.
    EXPECT_NE(pack.lastError().find("holds 10003 entries (the folder itself included), more than the 10000"),
              std::string::npos)
        << pack.lastError();
}

// a (3 bytes), b (the file under test), c (4 bytes): b must come out empty, c unaffected.
TEST_F(PackBuild, UnreadableFileKeepsAZeroRecordAndLaterOffsets) {
    enum class Bad { Locked, Fifo, Vanished };
    for (Bad kind : {Bad::Locked, Bad::Fifo, Bad::Vanished}) {
        if (kind == Bad::Locked && runningAsRoot()) continue;  // root reads a mode-000 file anyway
        SCOPED_TRACE(static_cast<int>(kind));
        testsupport::TempFolder area{testsupport::Redirect::None};
        writeFile(area / "R/a", "aaa");
        writeFile(area / "R/c", "cccc");
        if (kind == Bad::Fifo) {
            // Opening a FIFO for reading normally blocks until a writer comes, so a plain open in
            // write would hang here.
            ASSERT_EQ(mkfifo((area / "R/b").c_str(), 0600), 0);
        } else {
            writeFile(area / "R/b", "bbbbbb");
        }
        if (kind == Bad::Locked) fs::permissions(area / "R/b", fs::perms::none);
        coms::PackFile build;
        ASSERT_EQ(build.buildTree((area / "R").c_str()), 4u);
        // Removed between the two steps: the table already lists b, and write is the first to find
        // it gone.
        if (kind == Bad::Vanished) fs::remove(area / "R/b");
        ASSERT_TRUE(build.write((area / "r.pck").c_str()));
        EXPECT_NE(build.lastError().find("cannot read"), std::string::npos);
        const coms::PackRecord& b = build.records()[2];
        EXPECT_EQ((std::vector<uint32_t>{b.offset, b.size, b.checksum}), (std::vector<uint32_t>{0, 0, 0}));
        // c follows directly on the 3 bytes of a. The size b had when the folder was scanned must
        // not leave a gap.
        EXPECT_EQ(build.records()[3].offset, 3u);
        EXPECT_EQ(build.records()[3].checksum, byteSum("cccc"));

        coms::PackFile reader;
        ASSERT_EQ(reader.open((area / "r.pck").c_str()), 4u);
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        ASSERT_EQ(reader.readEntry("c", buffer, count), coms::kEntryFromPack);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), "cccc");
    }
}

TEST_F(PackBuild, FailedWriteLeavesNoOutput) {
    writeFile(dir / "R/a", "aaa");
    writeFile(dir / "old.pck", "previous contents");
    ASSERT_EQ(pack.buildTree((dir / "R").c_str()), 2u);
    // The table has 2 records, so 12 points outside it. write has to notice this before it touches
    // an existing output.
    pack.records()[1].next = 12;  // a table damaged by its caller
    EXPECT_FALSE(pack.write((dir / "old.pck").c_str()));
    EXPECT_FALSE(pack.write((dir / "new.pck").c_str()));
    EXPECT_FALSE(pack.lastError().empty());
    EXPECT_EQ(readFile(dir / "old.pck"), "previous contents");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
    // The whole folder is compared, so a temporary file left behind would fail the test just as
    // new.pck would.
    EXPECT_EQ(left, (std::set<std::string>{"R", "old.pck"}));

    // With the link mended the same table can be written without another buildTree, so the failed
    // writes have not spoiled it.
    pack.records()[1].next = 0;
    EXPECT_FALSE(pack.write((dir / "no/such/folder/x.pck").c_str()));
    EXPECT_TRUE(pack.write((dir / "old.pck").c_str()));
    coms::PackFile empty;
    EXPECT_FALSE(empty.write((dir / "e.pck").c_str()));
}

}  // namespace
