// The maker's tool end to end: create, list, extract and verify, on plain and appended packs.
#include "PackFixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>

using namespace packtest;

namespace {

// Runs the built packtool through the shell, as a user would, and judges it by its exit status,
// its printed text and the files it leaves. The fixture lays out one source tree for each test. A
// test then creates a pack from it, or encodes one by hand, changes or embeds the bytes where
// needed, and passes the file to list, verify or extract. Extracted trees are compared with their
// source as maps from relative path to content.
struct ToolRun {
    int status;
    std::string output;  // stdout and stderr together
};

// Single quotes keep the shell from splitting or expanding a path. The text must hold no single
// quote of its own, as that would end the argument.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

ToolRun packtool(const std::string& arguments) {
    std::string command = quoted(TESSALY_BINARY_DIR "/dist/packtool") + " " + arguments + " 2>&1";
    // The status stays -1 if the tool cannot be started, which no test expects, so such a run
    // fails its check.
    ToolRun run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
    // The loop above reads until the tool closes its output, so a long listing cannot block on a
    // full pipe. pclose then gives a wait status, from which the exit code has to be taken; a tool
    // ended by a signal counts as -1.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Folders appear with "/" as their content, so comparing two maps also catches a missing empty
// folder or an extra entry.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : readFile(entry.path());
    return files;
}

class PackTool : public ::testing::Test {
protected:
    testsupport::TempFolder dir{testsupport::Redirect::None};

    // The tree makes seven records, numbered Tree 0, bin 1, deep 2, note 3, tool 4, empty 5 and
    // top.txt 6. The tests below rely on this order and on there being three files.
    void SetUp() override {
        writeFile(dir / "Tree/top.txt", "top");
        // Exactly two copy chunks: the copy must end at the chunk boundary, not lose or add one.
        writeFile(dir / "Tree/bin/tool",
                  "\x7f"
                  "ELF" +
                      patterned(2 * 262144 - 4, 1));
        writeFile(dir / "Tree/bin/deep/note", patterned(5, 2));
        fs::create_directories(dir / "Tree/empty");
    }
};

TEST_F(PackTool, RoundTripThroughCreateListExtract) {
    ToolRun create = packtool("create " + quoted(dir / "Tree") + " " + quoted(dir / "t.pck"));
    ASSERT_EQ(create.status, 0) << create.output;

    ToolRun list = packtool("list " + quoted(dir / "t.pck"));
    ASSERT_EQ(list.status, 0) << list.output;
    char noteLine[80];
    // The whole line is compared, column widths included: index 3, the size 5 and the byte sum as
    // eight hex digits.
    std::snprintf(noteLine, sizeof noteLine, "     3  file           5  %08x  Tree/bin/deep/note\n",
                  byteSum(patterned(5, 2)));
    EXPECT_NE(list.output.find(noteLine), std::string::npos) << list.output;
    // The line break after each path pins the end of the line, so "Tree/bin" is not found merely
    // as the start of "Tree/bin/tool".
    for (const char* path :
         {"Tree\n", "Tree/bin\n", "Tree/bin/deep/note\n", "Tree/bin/tool\n", "Tree/empty\n", "Tree/top.txt\n"})
        EXPECT_NE(list.output.find(path), std::string::npos) << path;

    ToolRun extract = packtool("extract " + quoted(dir / "t.pck") + " " + quoted(dir / "out"));
    ASSERT_EQ(extract.status, 0) << extract.output;
    EXPECT_EQ(filesBelow(dir / "out/Tree"), filesBelow(dir / "Tree"));
}

TEST_F(PackTool, WorksOnAPackAppendedToAProgram) {
    ASSERT_EQ(packtool("create " + quoted(dir / "Tree") + " " + quoted(dir / "t.pck")).status, 0);
    // 4 + 123457 bytes stand before the pack, so it begins at the odd position 123461 and must be
    // found by searching. The literal is split because "\x7fE" would be read as one longer hex
    // escape.
    writeFile(dir / "setup.bin",
              "\x7f"
              "ELF" +
                  patterned(123457, 3) + readFile(dir / "t.pck"));
    ToolRun verify = packtool("verify " + quoted(dir / "setup.bin"));
    EXPECT_EQ(verify.status, 0) << verify.output;
    // Folders are not counted: of the seven records, three are files.
    EXPECT_NE(verify.output.find("3 files verified"), std::string::npos) << verify.output;
    ASSERT_EQ(packtool("extract " + quoted(dir / "setup.bin") + " " + quoted(dir / "out")).status, 0);
    EXPECT_EQ(readFile(dir / "out/Tree/bin/tool"), readFile(dir / "Tree/bin/tool"));
}

// An uninstaller's pack holds one file, the install log, as its only record (reserved2 1):
// it is shown, verified and extracted as that file, not as a folder.
TEST_F(PackTool, UninstallerLogIsOneFile) {
    const std::string log = "Title:T\r\nversion:1\r\nMakedir:/x\r\n";
    // The flag isDirectory is 0 here just as it is for the root of a folder pack, so it cannot
    // tell the two kinds apart. The encoder fills in the checksum from the data.
    std::string pack = encodePack({Rec{"install.log", 0, 0, static_cast<uint32_t>(log.size())}}, log);
    // Byte 40 is the lowest byte of the last head word, stored little-endian, so this sets the
    // word to 1.
    pack[40] = 1;
    writeFile(dir / "Uninstall.exe",
              "\x7f"
              "ELF program" +
                  pack);

    ToolRun list = packtool("list " + quoted(dir / "Uninstall.exe"));
    EXPECT_EQ(list.status, 0) << list.output;
    // The size is right-aligned in ten columns: the log has 32 bytes, so eight spaces come before
    // it.
    EXPECT_NE(list.output.find("file  " + std::string(10 - std::to_string(log.size()).size(), ' ') +
                               std::to_string(log.size())),
              std::string::npos)
        << list.output;
    ToolRun verify = packtool("verify " + quoted(dir / "Uninstall.exe"));
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("1 files verified"), std::string::npos) << verify.output;
    ToolRun extract = packtool("extract " + quoted(dir / "Uninstall.exe") + " " + quoted(dir / "out"));
    EXPECT_EQ(extract.status, 0) << extract.output;
    EXPECT_NE(extract.output.find(std::to_string(log.size()) + " bytes extracted"), std::string::npos);
    // The log lands directly in out, with no folder made for the root record.
    EXPECT_EQ(filesBelow(dir / "out"), (std::map<std::string, std::string>{{"install.log", log}}));
}

TEST_F(PackTool, VerifyRefusesSwappedBytesAndNamesDamageInOlderPacks) {
    ASSERT_EQ(packtool("create " + quoted(dir / "Tree") + " " + quoted(dir / "t.pck")).status, 0);
    const std::string built = readFile(dir / "t.pck");
    // Two differing bytes of bin/tool swapped: every additive checksum still matches.
    std::string swapped = built;
    size_t at = 44 + 6 * 96 + 1000;
    while (swapped[at] == swapped[at + 1]) ++at;
    // The loop above has moved on to two neighbours that differ, as swapping equal bytes would
    // change nothing. The sum stays the same, so the digest alone can reveal the change.
    std::swap(swapped[at], swapped[at + 1]);
    writeFile(dir / "swapped.pck", swapped);
    ToolRun verify = packtool("verify " + quoted(dir / "swapped.pck"));
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.output.find("its SHA-256 is"), std::string::npos) << verify.output;

    ToolRun intact = packtool("verify " + quoted(dir / "t.pck"));
    EXPECT_EQ(intact.status, 0) << intact.output;
    EXPECT_NE(intact.output.find("SHA-256 and checksums match"), std::string::npos) << intact.output;

    // The head and directory survive the cut, and the head still states the full size, which the
    // file no longer has.
    writeFile(dir / "cut.pck", built.substr(0, built.size() - 100000));
    ToolRun cut = packtool("verify " + quoted(dir / "cut.pck"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.output.find("cut short"), std::string::npos) << cut.output;

    // Without the digest (a pack of an older builder) the checksums name the damaged entry.
    std::string older = built;
    // Clearing the head word at 36 marks the pack as having no digest, so verify falls back to the
    // checksums of the entries.
    std::fill_n(older.begin() + 36, 4, '\0');
    // This turns the "o" of "top" into "n", which lowers the sum by one.
    older[older.size() - 2] ^= 0x01;  // inside top.txt, the last file in walk order
    writeFile(dir / "older.pck", older);
    ToolRun named = packtool("verify " + quoted(dir / "older.pck"));
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.output.find("Tree/top.txt: checksum"), std::string::npos) << named.output;
    // The intact entry must not be reported along with the damaged one.
    EXPECT_EQ(named.output.find("Tree/bin/tool:"), std::string::npos) << named.output;
}

TEST_F(PackTool, ErrorsGiveMessagesAndNonZeroStatus) {
    // Status 2 stands for a command line the tool does not understand, 1 for a proper command that
    // failed.
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "usage:"},
        {"frobnicate x", 2, "usage:"},
        {"create " + quoted(dir / "missing") + " " + quoted(dir / "x.pck"), 1, "not a folder"},
        {"list " + quoted(dir / "Tree/top.txt"), 1, "no pack in"},
        {"verify " + quoted(dir / "missing"), 1, "cannot open"},
        {"extract " + quoted(dir / "missing") + " " + quoted(dir / "out"), 1, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun run = packtool(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // The refused create must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir / "x.pck"));
}

}  // namespace
