// Extracting packs: the tree, its log lines and progress, single entries, and damaged packs
// that must never write outside the target folder or crash.
#include "PackFixtures.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace packtest;

namespace {

// Collects what extraction reports through the process-wide hooks.
class HookRecorder {
public:
    // Both lambdas capture this and the hooks are global, so just one recorder may be active at a
    // time, and it must outlive the extraction it watches.
    HookRecorder() {
        coms::LogHook = [this](std::string_view line, bool newline) {
            // The view is copied into a string of its own, because the text behind it need not
            // outlast the call.
            lines.emplace_back(line);
            allWithNewline = allWithNewline && newline;
        };
        coms::ProgressHook = [this](float fraction) { progress.push_back(fraction); };
    }
    // Clears the hooks so that a later extraction can't call into a destroyed recorder.
    ~HookRecorder() {
        coms::LogHook = nullptr;
        coms::ProgressHook = nullptr;
    }
    std::vector<std::string> lines;
    std::vector<float> progress;
    // Turns false at the first line reported without a newline and stays false.
    bool allWithNewline = true;
};

// Every file and folder below root, as paths relative to it.
std::set<std::string> treeBelow(const fs::path& root) {
    // Folders get a trailing slash, so a file in place of a folder with the same name shows as a
    // difference. The set makes the comparison independent of the order in which the directory is
    // read.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    return paths;
}

class PackExtract : public ::testing::Test {
protected:
    testsupport::TempFolder dir{testsupport::Redirect::None};

    // The result of open is dropped on purpose of use with damaged packs: a caller that needs a
    // successful open checks recordCount itself. Each call overwrites the.pck and reopens the same
    // pack object.
    coms::PackFile& openBytes(const std::string& bytes) {
        writeFile(dir / "the.pck", bytes);
        pack.open((dir / "the.pck").c_str());
        return pack;
    }

    // Declared after dir, so it is destroyed before the folder that holds its file.
    coms::PackFile pack;
};

TEST_F(PackExtract, PayloadTreeWithLogLinesInIndexOrder) {
    PayloadExample example = payloadExample();
    for (bool rootExists : {false, true}) {
        SCOPED_TRACE(rootExists ? "root folder present" : "root folder missing");
        testsupport::TempFolder target{testsupport::Redirect::None};
        const std::string root = target / "Rillmere";
        if (rootExists) fs::create_directory(root);
        ASSERT_EQ(openBytes(encodePack(example.records, example.data)).recordCount(), 9u);
        HookRecorder hooks;
        // The return value is the sum of the file bytes, 608,470 for this payload; folders add
        // nothing.
        EXPECT_EQ(pack.extractTree(target.path().c_str()), example.data.size());
        EXPECT_EQ(pack.lastError(), "");

        std::vector<std::string> expected;
        // Makedir is logged for folders that extraction creates, so a root that already exists
        // gives no line.
        if (!rootExists) expected.push_back("Makedir:" + root);
        for (const char* name : {"installparam.txt", "license.txt", "pack.dat", "Rillmere.exe", "Rillmere.ini"})
            expected.push_back("Copyfile:" + root + "/" + name);
        // The walk enters a folder before going on to its next sibling: images (6), its entry
        // sample.jpg (7), then Readme.htm (8).
        expected.push_back("Makedir:" + root + "/images");
        expected.push_back("Copyfile:" + root + "/images/sample.jpg");
        expected.push_back("Copyfile:" + root + "/Readme.htm");
        EXPECT_EQ(hooks.lines, expected);
        EXPECT_TRUE(hooks.allWithNewline);

        // These are the files directly under the root; 6 is the folder images and 7 lies inside
        // it, checked separately below.
        for (uint32_t i : {1u, 2u, 3u, 4u, 5u, 8u})
            EXPECT_EQ(readFile(root + "/" + example.records[i].name), example.contents[i]) << i;
        EXPECT_EQ(readFile(root + "/images/sample.jpg"), example.contents[7]);

        // The 600 KB program takes several chunks; progress only grows and ends at 1.0.
        ASSERT_GT(hooks.progress.size(), 3u);
        EXPECT_TRUE(std::is_sorted(hooks.progress.begin(), hooks.progress.end()));
        EXPECT_EQ(hooks.progress.back(), 1.0f);
        // With the check above, this pins 1.0 to a single final report, not one repeated for the
        // last chunks.
        EXPECT_LT(hooks.progress[hooks.progress.size() - 2], 1.0f);

        // The fixture starts Rillmere.exe with the ELF magic bytes, while license.txt holds plain
        // patterned bytes and must not become executable.
        EXPECT_TRUE((fs::status(root + "/Rillmere.exe").permissions() & fs::perms::owner_exec) != fs::perms::none);
        EXPECT_TRUE((fs::status(root + "/license.txt").permissions() & fs::perms::owner_exec) == fs::perms::none);
    }
}

TEST_F(PackExtract, RelativeTargetStillLogsAbsolutePaths) {
    // The script is 11 bytes: ten for the "#!/bin/sh" line with its newline, and one for the
    // colon.
    std::vector<Rec> records = {Rec{"R"}, Rec{"run.sh", 0, 0, 11}};
    records[0].offset = 1;
    openBytes(encodePack(records, "#!/bin/sh\n:"));
    fs::create_directory(dir / "out");
    std::string previous = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
    HookRecorder hooks;
    // The trailing slash must not show up doubled in the logged paths compared below.
    EXPECT_EQ(pack.extractTree("out/"), 11u);
    // Extraction has to leave the current directory alone, even when its target is relative to it.
    EXPECT_EQ(platform::currentDirectory(), dir.path());
    platform::setCurrentDirectory(previous);
    EXPECT_EQ(hooks.lines,
              (std::vector<std::string>{"Makedir:" + (dir / "out/R"), "Copyfile:" + (dir / "out/R/run.sh")}));
    EXPECT_TRUE((fs::status(dir / "out/R/run.sh").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(PackExtract, RootOnlyPackMakesOneEmptyFolder) {
    openBytes(encodePack({Rec{"Empty"}}, ""));
    fs::create_directory(dir / "t");
    HookRecorder hooks;
    // Zero bytes is the right result here, and the same value comes back for a missing target, so
    // callers can't take 0 as failure by itself.
    EXPECT_EQ(pack.extractTree((dir / "t").c_str()), 0u);
    EXPECT_EQ(treeBelow(dir / "t"), (std::set<std::string>{"Empty/"}));
    EXPECT_EQ(hooks.lines, (std::vector<std::string>{"Makedir:" + (dir / "t/Empty")}));
    // With no data to copy there is still one report of 1.0, so a progress display reaches its
    // end.
    EXPECT_EQ(hooks.progress, (std::vector<float>{1.0f}));
}

TEST_F(PackExtract, MissingTargetWritesNothingButReportsDone) {
    PayloadExample example = payloadExample();
    openBytes(encodePack(example.records, example.data));
    HookRecorder hooks;
    // The target itself must exist beforehand; extraction creates the root below it but not the
    // target.
    EXPECT_EQ(pack.extractTree((dir / "nowhere").c_str()), 0u);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(hooks.progress, (std::vector<float>{1.0f}));
    coms::PackFile unopened;
    EXPECT_EQ(unopened.extractTree(dir.path().c_str()), 0u);
}

TEST_F(PackExtract, SingleEntryByWholeName) {
    PayloadExample example = payloadExample();
    openBytes(encodePack(example.records, example.data));
    HookRecorder hooks;
    // The name matches without regard to case, and 1 means that the entry was found. The output
    // takes the caller's file name, not the one in the pack.
    EXPECT_EQ(pack.extractEntry((dir / "saver.scr").c_str(), "rillmere.EXE"), 1);
    EXPECT_EQ(readFile(dir / "saver.scr"), example.contents[4]);
    EXPECT_TRUE((fs::status(dir / "saver.scr").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(pack.extractEntry((dir / "x").c_str(), "images/sample.jpg"), 0);  // whole names only
    EXPECT_EQ(pack.extractEntry((dir / "x").c_str(), "images"), 0);             // folders hold no data
    // Still 1, because license.txt is in the pack: the failure to write it shows in lastError, not
    // in the result.
    EXPECT_EQ(pack.extractEntry((dir / "no/such/folder").c_str(), "license.txt"), 1);
    EXPECT_NE(pack.lastError().find("No such file or directory"), std::string::npos) << pack.lastError();
    EXPECT_EQ(pack.extractEntry("", "license.txt"), 1);  // no name to write to
    EXPECT_FALSE(pack.lastError().empty());
    EXPECT_FALSE(fs::exists(dir / "x"));
    // Extracting a single entry reports nothing through the log or progress hooks, neither on
    // success nor on failure.
    EXPECT_TRUE(hooks.lines.empty());
    EXPECT_TRUE(hooks.progress.empty());
}

// A pack whose entry 1 carries the name under test: as a folder holding "inner", or as a
// file; entry 3 ("ok") follows it.
std::vector<Rec> treeWithEntryNamed(const Rec& bad, bool asFolder) {
    Rec first = bad;
    first.isDirectory = asFolder ? 1 : 0;
    first.firstChild = asFolder ? 2 : 0;
    // For a folder, offset counts subfolders (none) and size counts files (inner). For a file they
    // are the data position and length, here the first 3 bytes.
    first.offset = 0;
    first.size = asFolder ? 1 : 3;
    first.next = asFolder ? 3 : 2;
    std::vector<Rec> records = {Rec{"r"}, first};
    if (asFolder) records.push_back(Rec{"inner", 0, 3, 3, 0, 0, 1});
    // The data "bbbcccok" splits into 3 bytes for the tested file, 3 for inner and 2 for ok, so ok
    // starts at 6 in both forms.
    Rec ok{"ok", 0, 6, 2};
    ok.prev = 1;
    records.push_back(ok);
    return records;
}

TEST_F(PackExtract, UnsafeNamesNeverLeaveTheTarget) {
    const Rec names[] = {Rec{"../../escape"},
                         Rec{"..\\..\\escape"},
                         Rec{".."},
                         Rec{"."},
                         Rec{"a/b"},
                         Rec{""},
                         Rec{"unterminated", 0, 0, 0, 0, 0, 0, 0, std::nullopt, false},
                         Rec{"a\r\nb.txt"},
                         Rec{"tab\there"},
                         Rec{"del\x7f"}};
    for (const Rec& name : names) {
        for (bool asFolder : {false, true}) {
            // The unterminated record has its name replaced by 64 letters N in the encoder, so the
            // trace gives a label instead of the unused text.
            SCOPED_TRACE((name.terminated ? name.name : "(no zero)") + (asFolder ? " as folder" : " as file"));
            testsupport::TempFolder area{testsupport::Redirect::None};
            // Two levels leave room to catch an escape: from t/u/r, "../../escape" would land in
            // t, which is still inside area and so appears in the listing below.
            fs::create_directories(fs::path(area.path()) / "t/u");
            // Opening accepts the odd names and keeps the full table; the refusal comes during
            // extraction.
            ASSERT_EQ(openBytes(encodePack(treeWithEntryNamed(name, asFolder), "bbbcccok")).recordCount(),
                      asFolder ? 4u : 3u);
            HookRecorder hooks;
            // Just the 2 bytes of ok. When the bad name is a folder, inner is skipped with it
            // instead of moving up into the parent.
            EXPECT_EQ(pack.extractTree((fs::path(area.path()) / "t/u").c_str()), 2u);
            EXPECT_EQ(treeBelow(area.path()), (std::set<std::string>{"t/", "t/u/", "t/u/r/", "t/u/r/ok"}));
            EXPECT_NE(pack.lastError().find("refused"), std::string::npos);
        }
    }
}

// Links already inside the target: a folder link is refused with its entries, a file link is
// replaced by the real file; what they point at stays as it was. The root may be a link.
TEST_F(PackExtract, LinksInsideTheTargetAreNeverFollowed) {
    auto example = payloadExample();
    openBytes(encodePack(example.records, example.data));
    fs::create_directories(dir / "elsewhere/pictures");
    writeFile(dir / "elsewhere/pictures/sample.jpg", "not yours");
    writeFile(dir / "elsewhere/notes.txt", "not yours either");
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "t");
    // The root link is made by the user of the target, so it is followed and the payload arrives
    // in real.
    fs::create_directory_symlink(dir / "real", dir / "t/Rillmere");
    // The payload has images/sample.jpg, so following this link would overwrite the file of that
    // name in elsewhere/pictures.
    fs::create_directory_symlink(dir / "elsewhere/pictures", dir / "real/images");
    fs::create_symlink(dir / "elsewhere/notes.txt", dir / "real/Readme.htm");
    HookRecorder hooks;
    pack.extractTree((dir / "t").c_str());

    EXPECT_EQ(readFile(dir / "elsewhere/pictures/sample.jpg"), "not yours");
    EXPECT_EQ(readFile(dir / "elsewhere/notes.txt"), "not yours either");
    // A regular file has taken the link's place; writing through the link would have kept it and
    // changed notes.txt.
    EXPECT_FALSE(fs::is_symlink(dir / "real/Readme.htm"));
    EXPECT_EQ(readFile(dir / "real/Readme.htm"), example.contents[8]);
    EXPECT_EQ(readFile(dir / "real/Rillmere.exe"), example.contents[4]);
    EXPECT_NE(pack.lastError().find("images is a symbolic link"), std::string::npos) << pack.lastError();
    // No path inside images may be logged as copied, since the whole folder was refused.
    for (const std::string& line : hooks.lines) EXPECT_EQ(line.find("images/"), std::string::npos) << line;
}

TEST_F(PackExtract, UnsafeRootNameExtractsNothing) {
    std::vector<Rec> records = {Rec{".."}, Rec{"f", 0, 0, 1}};
    openBytes(encodePack(records, "f"));
    fs::create_directories(dir / "t");
    // An unsafe entry is skipped on its own, but every output path runs through the root's name,
    // so a bad root stops the whole extraction.
    EXPECT_EQ(pack.extractTree((dir / "t").c_str()), 0u);
    EXPECT_TRUE(treeBelow(dir / "t").empty());
    EXPECT_FALSE(pack.lastError().empty());
}

TEST_F(PackExtract, BrokenLinksRefuseThePackBeforeAnythingIsWritten) {
    // Root, file a (3 bytes), file b (2 bytes) whose links are damaged per case: the damage lies
    // past a, yet not even a may be written.
    struct Case {
        const char* name;
        uint32_t next, parent, isDirectory, firstChild;
    } cases[] = {
        {"next outside the table", 40, 0, 0, 0},
        {"parent outside the table", 0, 9, 0, 0},
        {"firstChild outside the table", 0, 0, 1, 77},
        {"folder at the end of the table", 0, 0, 1, 1},
        {"next loops back", 1, 0, 0, 0},
        {"next points at itself", 2, 0, 0, 0},
        {"folder whose entry loops back", 0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // b is record 2, with its data right after a's 3 bytes; a's next leads to it, so a walk
        // that checked links as it went would write a first.
        Rec b{"b", c.isDirectory, 3, 2, c.next, 1, c.parent, c.firstChild};
        std::vector<Rec> records = {Rec{"r"}, Rec{"a", 0, 0, 3, 2}, b};
        if (std::string(c.name) == "folder whose entry loops back") {
            // b is a folder whose entry c (index 3) sends the walk back to a.
            records.push_back(Rec{"c", 0, 0, 0, 1, 0, 2});
        }
        testsupport::TempFolder target{testsupport::Redirect::None};
        openBytes(encodePack(records, "aaabb"));
        HookRecorder hooks;
        // The result of opening isn't checked, so the test holds whether open or extractTree finds
        // the damage.
        EXPECT_EQ(pack.extractTree(target.path().c_str()), 0u);
        EXPECT_FALSE(pack.lastError().empty());
        EXPECT_TRUE(hooks.lines.empty());
        ASSERT_FALSE(hooks.progress.empty());
        // Refusal still ends with 1.0, so progress tells that the work is over, not that it
        // succeeded.
        EXPECT_EQ(hooks.progress.back(), 1.0f);
        EXPECT_TRUE(fs::is_empty(target.path()));
    }
}

// The checksum is checked as the bytes are copied: a damaged file never gets its name, no
// hidden temporary stays, and an existing file of that name is left as it was.
TEST_F(PackExtract, DamagedEntryIsNotWrittenAndLeavesNothingBehind) {
    Rec bad{"bad", 0, 3, 2};
    // The two bytes "bb" add up to 196, so 12345 can't match.
    bad.checksum = 12345;
    bad.prev = 1;
    Rec good{"good", 0, 0, 3, 2};
    std::vector<Rec> records = {Rec{"r"}, good, bad};
    records[0].offset = 2;
    openBytes(encodePack(records, "aaabb"));
    // This also creates the folder r beforehand, which is why the log expected below has no
    // Makedir line.
    writeFile(dir / "t/r/bad", "older");
    HookRecorder hooks;
    // Just the 3 bytes of good count; the 2 bytes read for the damaged entry are left out.
    EXPECT_EQ(pack.extractTree((dir / "t").c_str()), 3u);
    EXPECT_NE(pack.lastError().find("r/bad: damaged"), std::string::npos) << pack.lastError();
    EXPECT_EQ(readFile(dir / "t/r/bad"), "older");
    // The listing includes hidden names, so a leftover temporary file would make it differ.
    EXPECT_EQ(treeBelow(dir / "t"), (std::set<std::string>{"r/", "r/bad", "r/good"}));
    EXPECT_EQ(hooks.lines, (std::vector<std::string>{"Copyfile:" + (dir / "t/r/good")}));

    // The entry exists, so the result is 1 although no file appears; lastError carries the
    // failure.
    EXPECT_EQ(pack.extractEntry((dir / "single").c_str(), "bad"), 1);
    EXPECT_FALSE(fs::exists(dir / "single"));
    EXPECT_FALSE(pack.lastError().empty());
}

TEST_F(PackExtract, DataPastTheEndRefusesThatEntryOnly) {
    struct Case {
        const char* name;
        uint32_t offset, size;
    } cases[] = {{"offset past the end", 4000, 2},
                 {"size past the end", 3, 3},
                 {"both huge", 0xFFFFFFFFu, 0xFFFFFFFFu}};
    // The data region has 5 bytes, so offset 3 with size 3 ends one byte too far. In the last case
    // 32-bit sums would wrap: the data start 332 plus both values gives 330, which looks as if it
    // fits in the 337-byte pack.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rec> records = {Rec{"r"}, Rec{"bad", 0, c.offset, c.size, 2}, Rec{"good", 0, 0, 3, 0, 1}};
        testsupport::TempFolder target{testsupport::Redirect::None};
        openBytes(encodePack(records, "ggggg"));
        HookRecorder hooks;
        // Unlike a broken link, a bad data range leaves the walk through the table intact, so good
        // is still extracted with its 3 bytes.
        EXPECT_EQ(pack.extractTree(target.path().c_str()), 3u);
        EXPECT_EQ(treeBelow(target.path()), (std::set<std::string>{"r/", "r/good"}));
        EXPECT_NE(pack.lastError().find("past the end"), std::string::npos);
        EXPECT_EQ(hooks.lines.back(), "Copyfile:" + (target / "r/good"));
        EXPECT_EQ(pack.extractEntry((target / "e").c_str(), "bad"), 1);
        EXPECT_FALSE(fs::exists(target / "e"));
    }
}

TEST_F(PackExtract, ProgressNeverPassesOneForADamagedTotal) {
    PayloadExample example = payloadExample();
    // The header claims 100 bytes while the data alone has 608,470, so an uncapped fraction of
    // that total would climb to about 6,085.
    openBytes(encodePack(example.records, example.data, /*totalSize=*/100));
    HookRecorder hooks;
    pack.extractTree(dir.path().c_str());
    ASSERT_FALSE(hooks.progress.empty());
    EXPECT_LE(*std::max_element(hooks.progress.begin(), hooks.progress.end()), 1.0f);
}

}  // namespace
