// Selecting the saver in XScreenSaver's ~/.xscreensaver and undoing it from the install log.
// data/xscreensaver is a file xscreensaver-settings 6.06 wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "coms/pack/PackFile.h"
#include "setup/install/InstallLog.h"
#include "setup/shell/XScreenSaverPrefs.h"
#include "setup/shell/XScreenSaverStep.h"
#include "setup/uninstall/LogUndo.h"

using namespace setup;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string kProgram = "/home/u/.local/bin/Rillmere Screensaver.scr";

// A trimmed app-defaults file: plain resources, a dialog resource, comments, a program list.
const char* kAppDefaults =
    "! XScreenSaver app-defaults\n"
    "#error Do not run app-defaults files through xrdb!\n"
    "*timeout:\t\t0:10:00\n"
    "*mode:\t\t\trandom\n"
    "*Dialog.headingFont:\tsans-serif bold 16\n"
    "*programs:\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics --root\t\t    \\n\n"
    "\n"
    "XScreenSaver.bourneShell:\t\t/bin/sh\n";

// Installs into the user's file with the install log running, as the worker does.
std::string installWithLog(const std::string& defaults) {
    InstallLog log("Rillmere Screensaver", "1.0");
    coms::LogHook = [&log](std::string_view line, bool) { log.append(line); };
    const std::string line = xscreensaverProgramLine("Rillmere Screensaver", kProgram);
    const bool added = addToXScreenSaverFile(xscreensaverPrefsFile(), defaults, line);
    coms::LogHook = nullptr;
    EXPECT_TRUE(added);
    return log.text();
}

// The lines of the "programs:" value after its first line.
std::vector<std::string> programLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = text.find("\nprograms:");
    if (at == std::string::npos) return lines;
    at = text.find('\n', at + 1);
    while (at != std::string::npos && at + 1 < text.size()) {
        size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, end - at - 1);
        if (line.empty()) break;
        lines.push_back(line);
        if (line.back() != '\\') break;
        at = end;
    }
    return lines;
}

class XScreenSaverStep : public ::testing::Test {
protected:
    testsupport::TempFolder home_{testsupport::Redirect::Login};
    std::string file_ = xscreensaverPrefsFile();
    std::string defaults_ = home_.path() + "/XScreenSaver";
};

TEST_F(XScreenSaverStep, InstallThenUninstallLeavesTheFileByteForByte) {
    struct FileCase {
        const char* name;
        std::string text;
        size_t programsBefore;  // entries in its list before ours
    };
    const std::string real = readFile(TESSALY_SOURCE_DIR "/tests/setup/data/xscreensaver");
    ASSERT_FALSE(real.empty());
    for (const FileCase& c :
         {FileCase{"written by xscreensaver-settings", real, programLines(real).size()},
          FileCase{"no list, no mode, no last line end", "timeout:\t0:05:00", 0},
          FileCase{"last program without a continuation", "lock:\tFalse\nprograms:\t\\\n\tmaze --root \\n\n", 1}}) {
        SCOPED_TRACE(c.name);
        writeFile(file_, c.text);
        const std::string log = installWithLog(defaults_);
        const std::string installed = readFile(file_);
        const std::vector<std::string> programs = programLines(installed);
        ASSERT_EQ(programs.size(), c.programsBefore + 1);
        EXPECT_EQ(programs.front(), xscreensaverProgramLine("Rillmere Screensaver", kProgram));
        EXPECT_NE(installed.find("\nmode:\t\tone\n"), std::string::npos);
        EXPECT_NE(installed.find("\nselected:\t0\n"), std::string::npos);
        EXPECT_NE(log.find("\r\nXscreensaver:" + file_ + "\r\n"), std::string::npos);

        undoInstallLog(log, {});
        EXPECT_EQ(readFile(file_), c.text);
    }
}

// The daemon's defaults are read through a link (Debian's file is one).
TEST_F(XScreenSaverStep, AMissingFileIsMadeFromTheDaemonsDefaults) {
    writeFile(defaults_ + ".real", kAppDefaults);
    fs::create_symlink(defaults_ + ".real", defaults_);
    const std::string log = installWithLog(defaults_);
    const std::string made = readFile(file_);
    EXPECT_NE(made.find("\ntimeout:\t\t0:10:00\n"), std::string::npos);
    EXPECT_EQ(made.find("Dialog"), std::string::npos);
    EXPECT_EQ(made.find("bourneShell"), std::string::npos);
    EXPECT_EQ(made.find("#error"), std::string::npos);
    const std::vector<std::string> programs = programLines(made);
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_NE(programs[1].find("maze --root"), std::string::npos);
    EXPECT_NE(programs[2].find("superquadrics --root"), std::string::npos);
    EXPECT_NE(made.find("\nmode:\t\tone\n"), std::string::npos);

    // Once the user has changed something it is theirs; untouched, it goes with the saver.
    writeFile(file_, made + "lock:\tTrue\n");
    undoXScreenSaverLines(log, defaults_);
    const std::string left = readFile(file_);
    EXPECT_EQ(left.find("Rillmere"), std::string::npos);
    EXPECT_NE(left.find("\nmode:\t\t\trandom\n"), std::string::npos);
    EXPECT_EQ(left.find("selected:"), std::string::npos);
    EXPECT_TRUE(left.ends_with("\nlock:\tTrue\n"));

    writeFile(file_, made);
    undoXScreenSaverLines(log, defaults_);
    EXPECT_FALSE(fs::exists(file_));
}

// Temporary copies an edit killed before its rename left go with the next install or
// uninstall (the uninstall here makes no edit, it removes the file it made); other names stay.
TEST_F(XScreenSaverStep, KilledEditsLeftoversGo) {
    auto leftover = [&](const std::string& suffix, bool old) {
        writeFile(file_ + suffix, "half");
        if (old) fs::last_write_time(file_ + suffix, fs::file_time_type::clock::now() - std::chrono::minutes(5));
        return file_ + suffix;
    };
    const std::string stale = leftover(".Ab12Cd", true), other = leftover(".bak", true);
    const std::string log = installWithLog(defaults_);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    const std::string stale2 = leftover(".Qw56Er", true);
    undoXScreenSaverLines(log, defaults_);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_FALSE(fs::exists(stale2));
    EXPECT_TRUE(fs::exists(other));
}

// After the install the user may open the settings program, which writes the file again with
// its own padding, or choose another saver: the uninstaller still finds its line and leaves
// the user's newer choice alone.
TEST_F(XScreenSaverStep, UninstallKeepsWhatTheUserChoseSince) {
    const std::string real = readFile(TESSALY_SOURCE_DIR "/tests/setup/data/xscreensaver");
    writeFile(file_, real);
    const std::string log = installWithLog(defaults_);
    std::string edited = readFile(file_);
    const std::string ours = xscreensaverProgramLine("Rillmere Screensaver", kProgram);
    std::string repadded = ours;
    for (size_t tab; (tab = repadded.find('\t')) != std::string::npos;) repadded.replace(tab, 1, "  ");
    edited.replace(edited.find(ours), ours.size(), repadded);
    edited.replace(edited.find("\nselected:\t0\n"), 13, "\nselected:\t7\n");
    writeFile(file_, edited);

    undoInstallLog(log, {});
    const std::string left = readFile(file_);
    EXPECT_EQ(left.find("Rillmere"), std::string::npos);
    EXPECT_NE(left.find("\nselected:\t7\n"), std::string::npos);
    EXPECT_NE(left.find("\nmode:\t\trandom\n"), std::string::npos);
}

TEST_F(XScreenSaverStep, NothingOutsideTheUsersOwnFileIsTouched) {
    // A link is not replaced by a file (the user's dotfiles may live elsewhere).
    const std::string elsewhere = home_.path() + "/dotfiles-xscreensaver";
    writeFile(elsewhere, "timeout:\t0:05:00\n");
    fs::create_symlink(elsewhere, file_);
    coms::LogHook = nullptr;
    EXPECT_FALSE(addToXScreenSaverFile(file_, defaults_, xscreensaverProgramLine("R", "/bin/r")));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(readFile(elsewhere), "timeout:\t0:05:00\n");

    // A log naming another file is not followed there.
    const std::string other = home_.path() + "/other";
    const std::string line = xscreensaverProgramLine("R", "/bin/r");
    writeFile(other, "programs:\t\\\n" + line + "\nmode:\t\tone\n");
    undoInstallLog("Title:T\r\nversion:1\r\nXscreensaver:" + other + "\r\nXscreensaverprogram:" + line +
                       "\r\nXscreensavermode:\r\nXscreensaverselected:\r\nXscreensaverlist:0\r\n",
                   {});
    EXPECT_NE(readFile(other).find(line), std::string::npos);
}

TEST(XScreenSaverProgramLine, QuotesWhatTheShellWouldSplitAndRefusesWhatItWouldRead) {
    struct LineCase {
        const char* title;
        const char* program;
        const char* command;  // nullptr: refused
    };
    for (LineCase c :
         {LineCase{"Rillmere", "/opt/r/rillmere", "\"Rillmere\" /opt/r/rillmere --root"},
          LineCase{"Rillmere Screensaver", "/h/Rillmere Screensaver.scr",
                   "\"Rillmere Screensaver\" '/h/Rillmere Screensaver.scr' --root"},
          LineCase{"R", "/h/$(reboot).scr", "\"R\" '/h/$(reboot).scr' --root"}, LineCase{"R", "/h/it's.scr", nullptr},
          LineCase{"R", "/h/a\\nb.scr", nullptr}, LineCase{"R\"", "/h/r.scr", nullptr},
          LineCase{"R", "/h/a\nb.scr", nullptr}, LineCase{"R", "", nullptr}}) {
        SCOPED_TRACE(c.program);
        const std::string line = xscreensaverProgramLine(c.title, c.program);
        if (!c.command) {
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_TRUE(line.starts_with("  GL: ")) << line;
        EXPECT_NE(line.find(c.command), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("\\n\\")) << line;
    }
}

}  // namespace

// A reinstall edits a file the first install already edited: its line must not double, and
// undoing the first install's edit must give back the file from before either.
TEST(XScreenSaverPrefsEdit, AReinstallMovesItsLineRatherThanDoublingIt) {
    const std::string before =
        "mode:\t\trandom\nselected:\t2\nprograms:\t\t\t\t\t\t\t      \\\n"
        "  maze --root\t\t\t\t    \\n\\\n  GL: gears --root\t\t\t    \\n\\\n\n";
    const std::string ours = xscreensaverProgramLine("Rillmere Screensaver", kProgram);
    XScreenSaverEdit first, second;
    std::string once = addToXScreenSaverPrefs(before, ours, first);
    // The user puts another saver in front; the reinstall brings ours back to the front.
    once.insert(once.find("  maze"), "  GL: moebius --root\t\t\t    \\n\\\n");
    const std::string twice = addToXScreenSaverPrefs(once, ours, second);
    EXPECT_EQ(twice.find(ours), twice.rfind(ours));
    EXPECT_LT(twice.find(ours), twice.find("moebius"));
    std::string expected = before;
    expected.insert(expected.find("  maze"), "  GL: moebius --root\t\t\t    \\n\\\n");
    EXPECT_EQ(removeFromXScreenSaverPrefs(twice, first), expected);
}
