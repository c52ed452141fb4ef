// The uninstaller's pieces: its file with the embedded log, undoing a log safely, the
// self-delete script, and the install log and progress share of the install worker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/support/TempFolder.h"
#include "coms/pack/PackFile.h"
#include "setup/install/InstallLog.h"
#include "setup/install/ProgressValue.h"
#include "setup/params/InstallState.h"
#include "setup/shell/FileSums.h"
#include "setup/uninstall/LogUndo.h"
#include "setup/uninstall/SelfDelete.h"
#include "setup/uninstall/UninstallerFile.h"

using namespace setup;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Builds a log with the two header lines in front, so the given lines start at the third;
// logOf({"Makedir:/x"}) gives "Title:T\r\nversion:1\r\nMakedir:/x\r\n".
std::string logOf(const std::vector<std::string>& lines) {
    std::string text = "Title:T\r\nversion:1\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Looks up to 600 times, 50 ms apart, so it gives up after about 30 seconds. The link check is
// needed as well because exists() follows links and answers false for a link whose target is gone.
bool waitUntilGone(const std::string& path) {
    for (int i = 0; i < 600 && (fs::exists(path) || fs::is_symlink(path)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !fs::exists(path) && !fs::is_symlink(path);
}

}  // namespace

TEST(UninstallerFile, ProgramPartThenOneEntryPackWhoseLogGrowsWhole) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    // A stand-in installer: program bytes followed by a pack of one file.
    writeFile(home.path() + "/tree/P/a.txt", "payload");
    coms::PackFile built;
    ASSERT_GT(built.buildTree((home.path() + "/tree/P").c_str()), 0u);
    ASSERT_TRUE(built.write((home.path() + "/p.pck").c_str()));
    const std::string program =
        "\x7f"
        "ELF program bytes";
    writeFile(home.path() + "/installer", program + readFile(home.path() + "/p.pck"));

    const std::string folder = home.path() + "/inst";
    fs::create_directories(folder);
    std::vector<std::string> logged;
    coms::LogHook = [&](std::string_view line, bool) { logged.emplace_back(line); };
    UninstallerFile uninstaller;
    // Named only with the log so far in it, both its own lines included: a run killed at once
    // still leaves an uninstaller that lists itself and its link.
    ASSERT_TRUE(uninstaller.create(folder, (home.path() + "/installer").c_str(), [&] { return logOf(logged); }));
    coms::LogHook = nullptr;
    EXPECT_EQ(logged, (std::vector<std::string>{"Copyfile:" + folder + "/uninstall.exe",
                                                "Copyfile:" + folder + "/Uninstall.exe"}));

    // After every piece the file is a whole uninstaller carrying exactly the text so far.
    std::string text = logOf(logged);
    for (const std::string& piece : {std::string(), std::string("Makedir:/x\r\n"), std::string("Copyfile:/y\r\n")}) {
        ASSERT_TRUE(piece.empty() || uninstaller.append(piece));
        text += piece;
        const std::string file = readFile(folder + "/Uninstall.exe");
        EXPECT_EQ(file.substr(0, program.size()), program);
        coms::PackFile pack;
        ASSERT_EQ(pack.open((folder + "/uninstall.exe").c_str()), 1u);
        EXPECT_EQ(pack.packStart(), program.size());
        EXPECT_EQ(pack.reserved2(), 1u);
        EXPECT_EQ(pack.totalSize(), file.size());
        EXPECT_EQ(installedLog(folder), text);
    }
    struct stat st;
    ASSERT_EQ(stat((folder + "/Uninstall.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// Lines move between owned folders, up and down the tree and to siblings whose names start
// alike: each file is removed in its own folder, whichever folders the line before entered.
TEST(LogUndo, FollowsTheLogAcrossFoldersAndOwnedTrees) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    const std::string r = home.path();
    const std::vector<std::string> files = {"inst/d1/d2/d3/f", "inst/d1/g", "menu/m",     "inst/d10/h",
                                            "inst/d1/d2/i",    "inst/j",    "menu/sub/n", "inst/d1/d2/d3/k"};
    std::vector<std::string> lines = {"Makedir:" + r + "/inst", "Makedir:" + r + "/menu"};
    for (const char* folder : {"inst/d1", "inst/d1/d2", "inst/d1/d2/d3", "inst/d10", "menu/sub"}) {
        fs::create_directories(r + "/" + folder);
        lines.push_back("Makedir:" + r + "/" + folder);
    }
    for (const std::string& file : files) {
        writeFile(r + "/" + file, file);
        lines.push_back("Copyfile:" + r + "/" + file);
    }
    writeFile(r + "/inst/d10/user.txt", "mine");
    const OwnedFolders owned{{r + "/inst", r + "/menu"}, {}, r + "/inst"};
    EXPECT_EQ(undoInstallLog(logOf(lines), owned), std::vector<std::string>{});
    for (const std::string& file : files) EXPECT_FALSE(fs::exists(r + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(r + "/inst/d1"));
    EXPECT_FALSE(fs::exists(r + "/menu"));
    EXPECT_EQ(readFile(r + "/inst/d10/user.txt"), "mine");
}

TEST(LogUndo, RemovesOnlyWhatIsSafeLastLineFirst) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    const std::string r = home.path();
    writeFile(r + "/inst/a.txt", "a");
    writeFile(r + "/inst/sub/b.txt", "b");
    writeFile(r + "/kept/user.txt", "mine");       // a file the user added
    writeFile(r + "/outside/victim.txt", "keep");  // reached only through links
    writeFile(r + "/relative.txt", "keep");
    fs::create_directory_symlink(r + "/outside", r + "/inst/link-to-dir");
    fs::create_symlink(r + "/outside/victim.txt", r + "/inst/link-to-file");
    fs::create_directory_symlink(r + "/outside", r + "/inst/was-a-folder");  // made by the install, swapped since

    const OwnedFolders owned{{r + "/inst"}, {{r + "/desk", ""}}, r + "/inst"};
    fs::create_directories(r + "/desk/deeper");
    writeFile(r + "/desk/deeper/file", "not a shortcut");
    writeFile(r + "/elsewhere.txt", "keep");
    const auto skipped =
        undoInstallLog(logOf({
                           "Makedir:" + r + "/inst/", "Makedir:" + r + "/inst/sub",
                           "Makedir:" + r + "/inst/was-a-folder", "Copyfile:" + r + "/inst/was-a-folder/victim.txt",
                           "Copyfile:" + r + "/inst/sub/b.txt", "Copyfile:" + r + "/inst/a.txt",
                           "Makedir:" + r + "/kept", "Copyfile:" + r + "/inst/link-to-file",
                           "Makedir:" + r + "/inst/link-to-dir",
                           "Copyfile:" + r + "/outside",  // a folder is never deleted as a file
                           "Copyfile:relative.txt", "Copyfile:" + r + "/inst/../relative.txt",
                           "Copyfile " + r + "/inst/a.txt", "Copyfile:",
                           "Copyfile:" + r + "/elsewhere.txt",     // outside every owned folder
                           "Copyfile:" + r + "/desk/deeper/file",  // below a folder whose own entries only are ours
                       }),
                       owned);
    EXPECT_EQ(skipped,
              (std::vector<std::string>{r + "/desk/deeper/file", r + "/elsewhere.txt", r + "/outside", r + "/kept"}));
    EXPECT_EQ(readFile(r + "/elsewhere.txt"), "keep");
    EXPECT_EQ(readFile(r + "/desk/deeper/file"), "not a shortcut");

    EXPECT_FALSE(fs::exists(r + "/inst/sub"));
    EXPECT_FALSE(fs::is_symlink(r + "/inst/link-to-file"));
    EXPECT_TRUE(fs::is_symlink(r + "/inst/link-to-dir"));  // not a real folder: left alone
    EXPECT_EQ(readFile(r + "/outside/victim.txt"), "keep");
    EXPECT_EQ(readFile(r + "/kept/user.txt"), "mine");
    EXPECT_EQ(readFile(r + "/relative.txt"), "keep");
    EXPECT_TRUE(fs::exists(r + "/inst"));  // still holds the folder link

    EXPECT_TRUE(fs::is_symlink(r + "/inst/was-a-folder"));
    fs::remove(r + "/inst/link-to-dir");
    fs::remove(r + "/inst/was-a-folder");
    undoInstallLog(logOf({"Makedir:" + r + "/inst/"}), owned);
    EXPECT_FALSE(fs::exists(r + "/inst"));
}

// The user's shared folders (desktop, programs, screen savers) lose only the names an
// installation of the title writes there, and only while they hold what it wrote: a tampered
// log can name nothing else in them.
TEST(LogUndo, SharedFoldersLoseOnlyTheTitlesEntriesAsWritten) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    const std::string r = home.path();
    InstallState state;
    state.title = "T";
    state.installFolder = r + "/inst";
    state.folders.desktop = r + "/desk";
    state.folders.windows = r + "/bin";
    state.folders.screenSavers = r + "/savers";
    const std::map<std::string, std::string> files = {
        {"/desk/T.desktop", "ours"},          {"/bin/T.scr", "ours"},
        {"/savers/T.desktop", "ours"},        {"/desk/Other.desktop", "the user's"},
        {"/desk/Changed.desktop", "changed"}, {"/desk/notes.txt", "the user's"},
        {"/bin/tool", "the user's"},          {"/savers/U.desktop", "the user's"}};
    std::vector<std::string> lines;
    for (const auto& [path, text] : files) {
        writeFile(r + path, text);
        lines.push_back("Copyfile:" + r + path);
        // Sums that match, but for the entry changed since and the one a tamperer cannot read.
        const std::string written = path == "/desk/Changed.desktop" ? "as written"
                                    : path == "/desk/Other.desktop" ? "?"
                                                                    : text;
        lines.push_back(fileSumLine(r + path, sumOfBytes(written)));
    }
    fs::create_directory(r + "/desk/sub");
    lines.push_back("Makedir:" + r + "/desk/sub");
    undoInstallLog(logOf(lines), ownedFolders(state));
    for (const auto& [path, text] : files) {
        const bool ours = text == "ours";
        EXPECT_EQ(fs::exists(r + path), !ours) << path;
    }
    EXPECT_TRUE(fs::is_directory(r + "/desk/sub"));
}

TEST(LogUndo, FirstLineIsNeverActedOn) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    writeFile(home.path() + "/x", "x");
    undoInstallLog("Copyfile:" + home.path() + "/x\r\nversion:1\r\n", {{home.path()}, {}, home.path()});
    EXPECT_TRUE(fs::exists(home.path() + "/x"));
}

TEST(LogUndo, ALogTooShortForALineOwnsNoInstallFolder) {
    // Lengths 0 and 1 are both shorter than a single CR LF, so neither text can hold a complete
    // line.
    for (const char* text : {"", "\r"}) {
        InstallState state;
        state.title = "T";
        state.parametersFromLog = true;
        state.parameterText = text;
        EXPECT_EQ(ownedFolders(state).trees.front(), "") << "log of " << std::strlen(text) << " bytes";
    }
}

TEST(SelfDelete, ScriptRemovesTheProgramThenItself) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    const std::string folder = home.path() + "/tmp";
    fs::create_directories(folder);
    // Spaces, both kinds of quotes and a command substitution: a script that pasted this name in
    // without proper quoting would miss the file or run the touch command.
    const std::string program = home.path() + "/it's \"quoted\" $(touch pwned).exe";
    writeFile(program, "program");
    ASSERT_TRUE(startSelfDelete(program, folder));
    EXPECT_TRUE(waitUntilGone(program));
    // The script lies in this folder and outlives the program it deletes, so its own removal needs
    // a second wait, again of about 30 seconds at most.
    for (int i = 0; i < 600 && !fs::is_empty(folder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::is_empty(folder));
    // A substitution that did run would leave its file in the script's working folder, so the root
    // and the test's home are both checked.
    EXPECT_FALSE(fs::exists("/pwned"));
    EXPECT_FALSE(fs::exists(home.path() + "/pwned"));
}

// A large payload's log is kept whole: an uninstaller missing lines would leave files behind.
TEST(InstallLog, LinesEndInCrLfAndNoneIsDroppedHoweverLong) {
    InstallLog log("Rillmere", "1.1");
    log.append("Makedir:/a");
    EXPECT_EQ(log.text(), "Title:Rillmere\r\nversion:1.1\r\nMakedir:/a\r\n");
    const std::string big = "Copyfile:/a/" + std::string(600000, 'x');
    log.append(big);
    log.append("Copyfile:/a/last");
    log.append("Makedir:/a");  // already listed
    EXPECT_EQ(log.text(), "Title:Rillmere\r\nversion:1.1\r\nMakedir:/a\r\n" + big + "\r\nCopyfile:/a/last\r\n");
}

TEST(ProgressValue, StoresTruncatedPercent) {
    ProgressValue value;
    EXPECT_EQ(value.read(), 0);
    // 49.9 percent reads as 49, not 50, so rounding can never show a step before it is reached.
    value.report(0.499f);
    EXPECT_EQ(value.read(), 49);
    // A share above 1 must still read as finished, so the check is for at least the finished value
    // and not for equality.
    value.report(1.1f);
    EXPECT_GE(*value.read(), kFinishedPercent);
}

// A reinstall lists again what the earlier installation of the same title made, with keys in
// any case as the uninstaller reads them; another title's log gives nothing.
TEST(InstallLogCarry, TheEarlierInstallationsLinesInAnyCase) {
    // The two header lines and the key Other are left out, and the carried lines keep the case in
    // which they were written.
    const std::string log = "Title:T\r\nversion:1\r\nmakedir:/a\r\nCopyfile:/a/b\r\nXSCREENSAVER:/h/.x\r\nOther:/c\r\n";
    EXPECT_EQ(carriedLines(log, "T"), (std::vector<std::string>{"makedir:/a", "Copyfile:/a/b", "XSCREENSAVER:/h/.x"}));
    EXPECT_TRUE(carriedLines(log, "U").empty());
}
