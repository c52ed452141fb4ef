/*
 * Builds picture and music lists in memory, asks buildPlayList for the text to play, and checks
 * which entries come out and in what order. The text is a run of NUL-ended names, which entriesOf
 * splits so that tests can compare plain vectors. Real files in a temporary folder stand behind
 * the folder tests, while single files are only names and need not exist. Draws come from one
 * generator shared through coms, so a test that depends on particular draws seeds it first. The
 * last tests check the draw and the name matching directly, without a list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>

#include "tests/support/TempFolder.h"
#include "coms/random/random.h"
#include "source/RandomDraw.h"
#include "source/configfilelist.h"
#include "source/wildcard.h"

namespace {

using testsupport::makeFolder;
using testsupport::TempFolder;
using testsupport::writeFile;
using Entries = std::vector<std::string>;

// Splits a play list at its NULs. "a\0b\0" with one more closing NUL has size 5: the entries start
// at 0 and 2, then at is 4 and the loop ends, so the closing NUL does not become an empty entry. A
// lone NUL gives no entries. The text must not be empty, so the result of a disabled list is
// compared directly instead.
Entries entriesOf(const std::string& playList) {
    EXPECT_FALSE(playList.empty());
    EXPECT_EQ(playList.back(), '\0');
    Entries out;
    for (size_t at = 0; at + 1 < playList.size();) {
        size_t end = playList.find('\0', at);
        out.push_back(playList.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The order of the extensions matters: .jpg files are gathered before .bmp files. The rest keeps
// its defaults, and tests lean on them: the list is enabled and the random order is on until a
// test sets randomizeOrder to 0.
source::configfilelist pictureList() {
    source::configfilelist list;
    list.setExtensions(".jpg", ".bmp", nullptr);
    return list;
}

// Folders with a few files each, made fresh for every test.
class PlayListTest : public ::testing::Test {
protected:
    // Returns the full path, which tests use both as the list's folder and as the prefix of the
    // entries they expect. The content "x" is no picture, so a file counts by its name alone.
    std::string folder(const std::string& name, const Entries& files) {
        std::string path = temp_.sub(name);
        makeFolder(path);
        for (const std::string& f : files) writeFile(path + "/" + f, "x");
        return path;
    }
    TempFolder temp_;
};

// Off gives no text at all, whereas a list that is on but finds nothing gives a single NUL;
// callers can tell the two apart.
TEST_F(PlayListTest, DisabledListHasNoPlayList) {
    auto list = pictureList();
    list.files.append("a.jpg");
    list.enabled = 0;
    EXPECT_EQ(list.buildPlayList(), "");
}

TEST_F(PlayListTest, EmptySourcesGiveTheEmptyPlayList) {
    auto list = pictureList();
    list.playMode = source::kPlayFileList;
    EXPECT_EQ(list.buildPlayList(), std::string(1, '\0'));

    // Mode 2 without a selection, and it never adds the single files.
    auto selected = pictureList();
    selected.playMode = source::kPlaySelectedDirs;
    selected.directories.append(folder("A", {"a.jpg"}));
    selected.files.append("single.jpg");
    EXPECT_EQ(selected.buildPlayList(), std::string(1, '\0'));
}

TEST_F(PlayListTest, WithoutFoldersEveryModeBecomesTheFileList) {
    // The list is made anew for each mode because buildPlayList writes the fallback into playMode;
    // a reused list would test only mode 2. The backslash in the first name comes out as a slash.
    for (int mode = 2; mode <= 8; ++mode) {
        SCOPED_TRACE(mode);
        auto list = pictureList();
        list.playMode = mode;
        list.randomizeOrder = 0;
        list.files.append("images\\sample.jpg");
        list.files.append("b.bmp");
        EXPECT_EQ(entriesOf(list.buildPlayList()), (Entries{"images/sample.jpg", "b.bmp"}));
        EXPECT_EQ(list.playMode, source::kPlayFileList);
    }
}

TEST_F(PlayListTest, MoreRandomFoldersThanThereAreTakesAll) {
    auto list = pictureList();
    list.playMode = 4;  // two random folders
    list.randomizeOrder = 0;
    std::string a = folder("A", {"a.jpg", "b.jpg"});
    list.directories.append(a);
    list.files.append("single.jpg");
    // Only one folder exists for the two wanted, and it is taken once, not twice. The single file
    // stays out in this mode.
    EXPECT_EQ(entriesOf(list.buildPlayList()), (Entries{a + "/a.jpg", a + "/b.jpg"}));
}

TEST_F(PlayListTest, AllFilesModeOrdersByExtensionThenFolderDrawThenFiles) {
    std::string a = folder("A", {"a.jpg", "b.bmp", "notes.txt"});
    std::string b = folder("B", {"c.jpg"});
    std::set<Entries> seen;
    // Seeded once, before the loop, so the 16 runs continue one sequence. Seeding inside it would
    // repeat the same folder order and leave only one result in the set.
    coms::seedRandom(1);
    for (int run = 0; run < 16; ++run) {
        auto list = pictureList();
        list.randomizeOrder = 0;
        list.directories.append(a);
        list.directories.append(b);
        list.files.append("f.jpg");
        Entries got = entriesOf(list.buildPlayList());
        // The extension is the outer order: the .jpg files of both folders come before the .bmp of
        // A. Only the order of the folders is drawn, even with randomizeOrder at 0.
        EXPECT_TRUE(got == (Entries{a + "/a.jpg", b + "/c.jpg", a + "/b.bmp", "f.jpg"}) ||
                    got == (Entries{b + "/c.jpg", a + "/a.jpg", a + "/b.bmp", "f.jpg"}))
            << testing::PrintToString(got);
        seen.insert(got);
    }
    EXPECT_EQ(seen.size(), 2u);  // both folder orders come up
}

TEST_F(PlayListTest, SelectedFoldersInSelectionOrderSkippingStaleIndices) {
    std::string a = folder("A", {"a.jpg"});
    std::string b = folder("B", {"b.jpg"});
    auto list = pictureList();
    list.playMode = source::kPlaySelectedDirs;
    list.randomizeOrder = 0;
    list.directories.append(a);
    list.directories.append(b);
    list.directories.append(temp_.sub("missing"));  // cannot be entered: adds nothing
    // Entries are zero-based positions in directories, so 1 is B. A bad position is passed over
    // and reading goes on, but -1 ends the selection, which is why A is not played.
    list.selectedDirs[0] = 1;
    list.selectedDirs[1] = 2;
    list.selectedDirs[2] = 7;  // beyond the folder list
    list.selectedDirs[3] = -1;
    list.selectedDirs[4] = 0;  // after the end marker: not taken
    EXPECT_EQ(entriesOf(list.buildPlayList()), (Entries{b + "/b.jpg"}));
}

TEST_F(PlayListTest, MatchingIsCaseBlindAndStaysInTheFolder) {
    std::string a = folder("A", {"UP.JPG", "x.jpeg", "y.jpg.txt"});
    makeFolder(a + "/sub");
    makeFolder(a + "/dir.jpg");
    writeFile(a + "/sub/deep.jpg", "x");
    auto list = pictureList();
    list.playMode = 3;
    list.randomizeOrder = 0;
    list.directories.append(a);
    // The other names fail for different reasons: x.jpeg and y.jpg.txt do not end in .jpg,
    // deep.jpg lies a level down, and dir.jpg matches but is a folder.
    EXPECT_EQ(entriesOf(list.buildPlayList()), (Entries{a + "/UP.JPG"}));
}

// With subfolders a folder's files include those of every folder below it, each level's own
// files first; a link back up is listed once, so the walk ends.
TEST_F(PlayListTest, IncludeSubfoldersReadsTheFoldersBelow) {
    std::string a = folder("A", {"a.jpg", "notes.txt"});
    folder("A/dir.jpg", {"q.jpg"});
    folder("A/sub", {"deep.jpg"});
    folder("A/sub/inner", {"z.bmp", "y.jpg"});
    std::filesystem::create_directory_symlink(a, a + "/sub/back");
    // A second way into inner. "again" sorts before "sub", so inner's files are listed under the
    // link, and the walk does not list them again when it comes to sub/inner.
    std::filesystem::create_directory_symlink(a + "/sub/inner", a + "/again");
    auto list = pictureList();
    list.playMode = source::kPlaySelectedDirs;
    list.randomizeOrder = 0;
    list.directories.append(a);
    list.selectedDirs[0] = 0;
    EXPECT_EQ(entriesOf(list.buildPlayList()), (Entries{a + "/a.jpg"})) << "off: the folder alone";

    list.includeSubfolders = 1;
    EXPECT_EQ(entriesOf(list.buildPlayList()), (Entries{a + "/a.jpg", a + "/again/y.jpg", a + "/dir.jpg/q.jpg",
                                                        a + "/sub/deep.jpg", a + "/again/z.bmp"}));
}

TEST_F(PlayListTest, MaxFilesBoundsOnlyTheRandomOrder) {
    Entries names;
    for (int i = 0; i < 10; ++i) names.push_back("f" + std::to_string(i) + ".jpg");
    std::string a = folder("A", names);
    auto list = pictureList();
    list.directories.append(a);
    list.maxFiles = 3;
    Entries drawn = entriesOf(list.buildPlayList());
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 3u);
    // rfind from position 0 can match only at the start, so this checks the prefix.
    for (const std::string& d : drawn) EXPECT_EQ(d.rfind(a + "/f", 0), 0u) << d;

    // maxFiles is still 3 here, yet all ten files come.
    list.randomizeOrder = 0;
    EXPECT_EQ(entriesOf(list.buildPlayList()).size(), 10u);
}

TEST_F(PlayListTest, AStoredMaximumOutsideItsRangeIsTakenAsTheDialogWould) {
    struct Case {
        int32_t stored;
        size_t played;
    };
    auto list = pictureList();
    list.playMode = source::kPlayFileList;
    // More files than the upper bound of 9999, or the cap could not be seen in the count.
    for (int i = 0; i < 10001; ++i) list.files.append("f" + std::to_string(i) + ".jpg");
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{INT32_MIN, 1}, Case{20000, 9999}, Case{INT32_MAX, 9999}}) {
        SCOPED_TRACE(c.stored);
        list.maxFiles = c.stored;
        EXPECT_EQ(entriesOf(list.buildPlayList()).size(), c.played);
    }
}

TEST_F(PlayListTest, RandomModeIsDrawnOnceForTheRun) {
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        coms::seedRandom(seed);
        // The generator's first step worked out by hand, in unsigned arithmetic that wraps at 32
        // bits. Seed 1 gives 2745024, whose upper half is 41; its low three bits are 1, so mode 2
        // is expected. The mask keeps the result within 1 to 8.
        uint32_t x = seed * 214013u + 2531011u;
        int expected = 1 + static_cast<int>(((x >> 16) & 0x7FFF) & 7);
        coms::seedRandom(seed);
        auto list = pictureList();
        list.playMode = source::kPlayRandomMode;
        // A folder is needed: without one the drawn mode would be replaced by the file list.
        list.directories.append(temp_.path());
        list.buildPlayList();
        EXPECT_EQ(list.playMode, expected);
        // The first build stored the drawn mode in playMode, so this one finds an ordinary mode
        // and must not draw again.
        list.buildPlayList();
        EXPECT_EQ(list.playMode, expected);
    }
}

// Long lists are taken whole: a folder of files with long names (past the 2 MiB a gathering
// once stopped at), a 100,000-file list drawn from, and 5,000 folders.
TEST_F(PlayListTest, LongListsAreGatheredWhole) {
    const std::string longName(200, 'n');
    Entries names;
    // Counting from 10000 keeps five digits, so name order is number order and names.back() is the
    // last file read. At 209 characters a name, 12,000 names come to about 2.5 million bytes even
    // before the folder's path.
    for (int i = 0; i < 12000; ++i) names.push_back(longName + std::to_string(10000 + i) + ".mp3");
    std::string a = folder("A", names);
    source::configfilelist list;
    list.setExtensions(".mp3", nullptr, nullptr);
    list.randomizeOrder = 0;
    list.directories.append(a);
    list.files.append("short.mp3");
    Entries got = entriesOf(list.buildPlayList());
    ASSERT_EQ(got.size(), names.size() + 1);
    EXPECT_EQ(got[names.size() - 1], a + "/" + names.back());
    EXPECT_EQ(got.back(), "short.mp3");
}

TEST_F(PlayListTest, RandomDrawFromAHundredThousandFilesReachesTheWholeList) {
    source::configfilelist list = pictureList();
    list.playMode = source::kPlayFileList;
    list.maxFiles = source::configfilelist::kMaxFilesLimit;
    constexpr int kFiles = 100000;
    const std::string folder = "/home/someone/Pictures/Holidays in the south/IMG_";
    for (int i = 0; i < kFiles; ++i) list.files.append(folder + std::to_string(100000 + i) + ".jpg");
    coms::seedRandom(11);
    Entries got = entriesOf(list.buildPlayList());
    ASSERT_EQ(got.size(), size_t{source::configfilelist::kMaxFilesLimit});
    std::set<int> drawn;
    // stoi stops at the dot: "100042.jpg" gives 100042, which is index 42.
    for (const std::string& entry : got) drawn.insert(std::stoi(entry.substr(folder.size())) - 100000);
    EXPECT_EQ(drawn.size(), got.size()) << "no entry twice";
    EXPECT_GT(*drawn.rbegin(), kFiles * 9 / 10) << "the last tenth of the list is drawn from";
}

TEST_F(PlayListTest, FiveThousandFoldersAreAllRead) {
    constexpr int kFolders = 5000;
    source::configfilelist list = pictureList();
    list.randomizeOrder = 0;
    list.playMode = source::kPlayAllRandomly;
    for (int i = 0; i < kFolders; ++i) list.directories.append(folder("d" + std::to_string(i), {"p.jpg"}));
    list.files.append("single.jpg");
    Entries got = entriesOf(list.buildPlayList());
    EXPECT_EQ(got.size(), size_t{kFolders} + 1);
    EXPECT_EQ(list.playMode, source::kPlayAllRandomly);
}

TEST(RandomDraw, TakesTheIndexedCandidateAndClosesTheGap) {
    // The plain rule on a vector, drawn side by side from the same seed.
    const size_t n = 1000;
    coms::seedRandom(7);
    std::vector<size_t> expected, candidates(n);
    for (size_t i = 0; i < n; ++i) candidates[i] = i;
    while (!candidates.empty()) {
        // Scales a value of 0 to 32767 to the candidates left: with 1000 left, 16384 gives 500.
        // The result stays below the size, so the erase is in range.
        size_t index = candidates.size() * static_cast<size_t>(coms::nextRandom()) / 32768;
        expected.push_back(candidates[index]);
        // Erasing moves the later candidates down and keeps their order. Filling the gap with the
        // last one instead would give another sequence from the same seed.
        candidates.erase(candidates.begin() + static_cast<ptrdiff_t>(index));
    }
    coms::seedRandom(7);
    source::RandomDraw draw(n);
    std::vector<size_t> got;
    while (draw.remaining() > 0) got.push_back(draw.take());
    EXPECT_EQ(got, expected);
}

// One random value has 32,768 outcomes: past that many candidates the draw takes two, so every
// index can come first, not only one in three of a hundred thousand.
TEST(RandomDraw, EveryIndexOfALargeListCanComeFirst) {
    constexpr size_t kCandidates = 100000;
    // Rounds up to the smallest value that could give the index, then scales it back. Index 3
    // gives value 1, which leads back to 3; index 1 also gives value 1 and so cannot be reached.
    // For 99999 the rounding gives 32768, which is no possible value, hence the bound.
    auto reachableWithOneValue = [](size_t index) {
        size_t value = (index * 32768 + kCandidates - 1) / kCandidates;  // the smallest that could give it
        return value < 32768 && kCandidates * value / 32768 == index;
    };
    int beyondOneValue = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        coms::seedRandom(seed);
        source::RandomDraw draw(kCandidates);
        size_t first = draw.take();
        ASSERT_LT(first, kCandidates);
        // A draw that used one value would leave this at 0. About 134 of the 200 seeds should
        // count, so the limit of 50 leaves wide room for chance.
        beyondOneValue += !reachableWithOneValue(first);
    }
    EXPECT_GT(beyondOneValue, 50) << "about two in three first draws lie between the indices one value reaches";
}

// The star may stand for nothing, as in ".jpg", and must be able to take more after a first fit:
// in "a.jpg.jpg" it has to cover "a.jpg", since stopping at "a" leaves a rest that the pattern
// does not match.
TEST(Wildcard, MatchesAsTheFolderSearchDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.jpg", "a.jpg", true},   {"*.jpg", "A.JPG", true},    {"*.jpg", ".jpg", true},
        {"*.jpg", "a.jpeg", false}, {"*.jpg", "a.jpg.x", false}, {"*.jpg", "a.jpg.jpg", true},
        {"*.?p3", "s.mp3", true},   {"*.mp3", "s.mp", false},    {"*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(source::matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
