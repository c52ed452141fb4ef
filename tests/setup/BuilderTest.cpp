// The builders, run from the bare program: a self-installing program from the single folder
// beside it, pack.dat from a folder "pack"; and installers whose parameters must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRun.h"
#include "tests/support/TempFolder.h"

using setup_test::kBareSetup;
using setup_test::kPacktool;
using setup_test::kShippedSetup;
using setup_test::runProgram;
using setup_test::writeProgram;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

class Builder : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this folder and the work folder
    // below it are not shared between tests. work() merely forms a path; the folder itself appears
    // once prepare() or writeFile() has run.
    testsupport::TempFolder home{testsupport::Redirect::Login};
    std::string work() const { return home.path() + "/work"; }

    // work/setup beside work/<title>/ holding the given parameters and a small tree.
    std::string prepare(const std::string& folderName, const std::string& params) {
        // The folder has to exist first, because copy_file does not create missing parents.
        fs::create_directories(work());
        // Without an overwrite option copy_file fails when the target exists, so prepare() works
        // once per work folder. A test that calls it again must remove work() first.
        fs::copy_file(kShippedSetup, work() + "/setup");
        writeFile(work() + "/" + folderName + "/installparam.txt", params);
        writeFile(work() + "/" + folderName + "/docs/deep/note.txt", "note");
        // Two entries for the edges of the tree walk: the dot file must be absent from the pack,
        // while the empty folder must come back on installation.
        writeFile(work() + "/" + folderName + "/.hidden", "left out");
        fs::create_directories(work() + "/" + folderName + "/empty");
        return work() + "/setup";
    }
};

}  // namespace

TEST_F(Builder, SelfInstallerFromTheSingleFolderInstalls) {
    const std::string setup =
        prepare("Demo", "Title:Demo\r\nversion:2.0\r\nworkshortcut:$docs/deep/note.txt$Note$A note$$");
    auto run = runProgram({setup, "--unattended", "/pack"}, home.path());
    // Fatal, because the checks below read the installer this run should have made.
    ASSERT_EQ(run.status, 0) << run.output;
    // The finished installer is the sole output; no separate pack may stay beside it.
    EXPECT_FALSE(fs::exists(work() + "/test.pck"));
    const std::string installer = work() + "/test.exe";
    // The program's own bytes and the new pack: the suite's payload is left behind.
    EXPECT_EQ(readFile(installer).substr(0, fs::file_size(kBareSetup)), readFile(kBareSetup));
    // The copied setup carries the suite's own payload. A new pack appended behind that payload
    // would make the installer larger than setup, whereas the bare program plus this tiny tree is
    // smaller.
    EXPECT_LT(fs::file_size(installer), fs::file_size(setup));
    EXPECT_EQ(runProgram({kPacktool, "verify", installer}).status, 0);
    auto list = runProgram({kPacktool, "list", installer});
    EXPECT_NE(list.output.find("Demo/docs/deep/note.txt"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find(".hidden"), std::string::npos);

    // The target names the parent: the installer makes the folder "Demo" inside it.
    const std::string apps = home.path() + "/apps";
    run = runProgram({installer, "--unattended", "--target", apps});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(apps + "/Demo/docs/deep/note.txt"), "note");
    EXPECT_TRUE(fs::is_directory(apps + "/Demo/empty"));
    // The link takes its name from the second shortcut field, "Note", and lies at the root of the
    // installed folder.
    EXPECT_TRUE(fs::is_regular_file(apps + "/Demo/Note.desktop"));
    EXPECT_FALSE(fs::exists(home.home() + "/.local/bin/Demo.scr"));  // not a screen saver
}

TEST_F(Builder, RefusesAProgramTooLargeForItsPackToBeFound) {
    const std::string setup = prepare("Demo", "Title:Demo\r\nversion:2.0");
    // Replaces the copy made by prepare(). The padding alone is 2,097,152 bytes, so the end of the
    // program lies past 2 MiB whatever size the bare program has.
    writeProgram(setup, readFile(kBareSetup) + std::string(2 * 1024 * 1024, '\0'));
    auto run = runProgram({setup, "--unattended", "/pack"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("past the first 2 MiB"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(work() + "/test.exe"));
    EXPECT_FALSE(fs::exists(work() + "/test.pck"));
}

TEST_F(Builder, SelfInstallerNeedsExactlyOneFolder) {
    const std::string setup = prepare("Demo", "Title:Demo\r\nversion:2.0");
    // Left empty on purpose: a second folder counts even when it holds nothing.
    fs::create_directories(work() + "/Second");
    auto run = runProgram({setup, "--unattended", "/pack"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("exactly one folder"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(work() + "/test.exe"));
    EXPECT_FALSE(fs::exists(work() + "/test.pck"));
}

TEST_F(Builder, TreeOverTheFormatsLimitIsRefusedWithItsCount) {
    const std::string setup = prepare("Demo", "Title:Demo\r\nversion:2.0");
    fs::create_directories(work() + "/Demo/many");
    // Each stream is a temporary that closes at the end of its statement, so the loop never holds
    // more than one file open.
    for (int i = 0; i < 10000; ++i) std::ofstream(work() + "/Demo/many/" + std::to_string(i));
    auto run = runProgram({setup, "--unattended", "/pack"});
    // The count expected below is 7 + 10,000 = 10,007. The file .hidden is not in it, so the count
    // follows what would be packed and not what lies on disk.
    EXPECT_EQ(run.status, 1);
    // Demo, installparam.txt, docs, docs/deep, docs/deep/note.txt, empty, many and its 10,000.
    EXPECT_NE(run.output.find("test.exe was not written: " + work() +
                              "/Demo holds 10007 entries (the folder itself "
                              "included), more than the 10000 a pack can hold"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(work() + "/test.exe"));
}

TEST_F(Builder, PackDatFromTheFolderPack) {
    writeFile(work() + "/pack/image1.jpg", "first");
    writeFile(work() + "/pack/image2.jpg", "second");
    // The bare program is run from where it was built, not copied into work(), so the folder
    // "pack" is reached through the second argument.
    auto run = runProgram({kBareSetup, "--unattended", "/packdat"}, work());
    ASSERT_EQ(run.status, 0) << run.output;
    auto list = runProgram({kPacktool, "list", work() + "/pack.dat"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("pack/image1.jpg"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("pack/image2.jpg"), std::string::npos);
    EXPECT_EQ(runProgram({kPacktool, "verify", work() + "/pack.dat"}).status, 0);
}

TEST_F(Builder, RefusesTitlesAndFoldersThatMakeBadPaths) {
    // The folder name stands apart from the title because a title such as "../up" cannot name the
    // folder to be packed. The message is a fragment looked for anywhere in the output.
    struct Case {
        std::string folder;
        std::string params;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"Pkg", "Title:../up\r\nversion:1", {}, "path separator"},
        {"Ok", "Title:Ok\r\nversion:1", {"--target", "/" + std::string(250, 'd')}, "too long"},
        // The tree is made as the installation folder: a root of another name would land beside it.
        {"Other", "Title:Ok\r\nversion:1", {}, "payload folder \"Other\" does not bear the title \"Ok\""},
        // A message quotes only the start of a long value.
        {"Pkg", "Title:" + std::string(10'000'000, 't') + "\r\nversion:1", {}, "too long"},
    };
    for (const Case& c : cases) {
        // A fresh login folder per case, so the last check sees what this case's installer wrote
        // and nothing from an earlier one.
        testsupport::TempFolder inner{testsupport::Redirect::Login};
        // Clears the previous case: its copy of setup would make copy_file fail, and its folder
        // would be a second one beside the program, which the builder refuses.
        fs::remove_all(work());
        const std::string setup = prepare(c.folder, c.params);
        // Building must succeed even with these parameters. The refusal under test is that of the
        // built installer.
        ASSERT_EQ(runProgram({setup, "--unattended", "/pack"}).status, 0);
        std::vector<std::string> argv{work() + "/test.exe", "--unattended"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto run = runProgram(argv);
        EXPECT_NE(run.status, 0) << c.params.substr(0, 40);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output.substr(0, 300);
        // Matters for the title of 10,000,000 characters: quoted whole, it would flood the output.
        EXPECT_LT(run.output.size(), 400u);
        // Holds also for the case with its own target: the default place must stay untouched after
        // a refusal.
        EXPECT_FALSE(fs::exists(inner.home() + "/.local/opt")) << c.params.substr(0, 40);
    }
}
