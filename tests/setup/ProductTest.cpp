// The shipped installer, run as a user's script would run it, under a private home: what it
// creates, what its uninstaller records, and what the uninstaller leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "ProgramRun.h"
#include "tests/support/Headless.h"
#include "tests/support/TempFolder.h"
#include "coms/pack/PackFile.h"
#include "platform/registry/Registry.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/SpecialFolders.h"

using setup_test::kBareSetup;
using setup_test::kPacktool;
using setup_test::kShippedSetup;
using setup_test::runProgram;
using setup_test::writeProgram;
using testsupport::readFile;
namespace fs = std::filesystem;

namespace {

const std::string kPayload = TESSALY_BINARY_DIR "/assets/payload/stage/Rillmere";

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

class InstalledProduct : public ::testing::Test {
protected:
    testsupport::TempFolder home{testsupport::Redirect::Login};

    std::string folder() const { return home.home() + "/.local/opt/Tessaly/Rillmere"; }
    std::string menu() const { return home.dataHome() + "/applications/Rillmere"; }

    // Every path below the private home, HOME, data and cache (the hives aside), links unfollowed.
    std::set<std::string> snapshot() const {
        std::set<std::string> paths;
        for (const char* top : {"/home", "/data", "/cache"}) {
            const std::string base = home.path() + top;
            if (!fs::exists(base)) continue;
            paths.insert(base);
            for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it)
                paths.insert(it->path().string());
        }
        return paths;
    }

    std::string installLog() const {
        coms::PackFile pack;
        if (pack.open((folder() + "/Uninstall.exe").c_str()) != 1) return {};
        std::vector<uint8_t> buffer;
        uint32_t count = 0;
        if (pack.readEntry("install.log", buffer, count) != coms::kEntryFromPack) return {};
        return std::string(buffer.begin(), buffer.begin() + count);
    }

    // The paths of the log's Makedir and Copyfile lines.
    std::set<std::string> loggedPaths(const std::string& log, std::vector<std::string>* heads = nullptr) const {
        std::set<std::string> paths;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find("\r\n", start);
            std::string line = log.substr(start, end - start);
            start = end == std::string::npos ? log.size() : end + 2;
            if (line.rfind("Makedir:", 0) == 0)
                paths.insert(withoutTrailingSlash(line.substr(8)));
            else if (line.rfind("Copyfile:", 0) == 0)
                paths.insert(line.substr(9));
            else if (heads && line.rfind("Filesum:", 0) != 0)
                heads->push_back(line);
        }
        return paths;
    }

    // What an uninstallation left below the private home, once its clean-up script is done.
    std::set<std::string> leftAfterUninstall(const std::set<std::string>& before) const {
        const std::string temp = home.cacheHome() + "/tessaly";
        for (int i = 0; i < 400 && fs::exists(temp); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::set<std::string> left;
        const auto now = snapshot();
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(left, left.end()));
        return left;
    }

    // The bare program followed by a pack of tree (whose root must be the title's folder).
    std::string installerOf(const std::string& tree) const {
        coms::PackFile pack;
        const std::string packFile = home.path() + "/payload.pck";
        if (pack.buildTree(tree.c_str()) == 0 || !pack.write(packFile.c_str())) return {};
        const std::string installer = home.path() + "/custom-setup";
        writeProgram(installer, readFile(kBareSetup) + readFile(packFile));
        return installer;
    }

    // The run failed saying message, and left the home and the hives as they were before.
    void expectUndone(const setup_test::RunResult& run, const std::string& message,
                      const std::set<std::string>& before) const {
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(productKey());
    }

    // The installer refuses with message and leaves the home and the hives untouched.
    void expectRefusedWithNothingWritten(const std::string& installer, const std::string& message) const {
        const auto before = snapshot();
        expectUndone(runProgram({installer, "--unattended"}), message, before);
    }

    std::unique_ptr<platform::RegistryKey> productKey() const {
        std::unique_ptr<platform::RegistryKey> key;
        platform::RegistryKey::open(platform::Hive::CurrentUser, "Software\\Tessaly\\Rillmere",
                                    platform::RegAccess::Read, key);
        return key;
    }
};

std::set<std::string> difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

std::string execOf(const std::string& desktopFile) {
    const std::string text = readFile(desktopFile);
    size_t at = text.find("\nExec=");
    return at == std::string::npos ? std::string() : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

}  // namespace

TEST_F(InstalledProduct, CreatesEverythingAndLogsExactlyThat) {
    const auto before = snapshot();
    auto run = runProgram({kShippedSetup, "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto created = difference(snapshot(), before);

    // Every payload file, byte for byte; programs stay executable.
    size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(kPayload)) {
        if (!entry.is_regular_file()) continue;
        const std::string installed = folder() + "/" + fs::relative(entry.path(), kPayload).string();
        EXPECT_EQ(readFile(installed), readFile(entry.path())) << installed;
        ++files;
    }
    for (const char* name : {"installparam.txt", "license.txt", "pack.dat", "Rillmere.exe", "Rillmere.ini",
                             "images/sample.jpg", "Readme.htm"})
        EXPECT_TRUE(fs::is_regular_file(folder() + "/" + name)) << name;
    EXPECT_GE(files, 7u);
    EXPECT_EQ(readFile(folder() + "/license.txt"), readFile(TESSALY_SOURCE_DIR "/LICENSE"));
    struct stat st;
    ASSERT_EQ(stat((folder() + "/Rillmere.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    const std::string saver = home.home() + "/.local/bin/Rillmere.scr";
    EXPECT_EQ(readFile(saver), readFile(folder() + "/Rillmere.exe"));
    ASSERT_EQ(stat(saver.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    auto key = productKey();
    ASSERT_TRUE(key);
    std::string installdir;
    std::vector<uint8_t> version;
    EXPECT_EQ(key->readString("installdir", installdir), platform::RegStatus::Ok);
    EXPECT_EQ(installdir, folder());
    EXPECT_EQ(key->readBinary("version", version), platform::RegStatus::Ok);
    EXPECT_EQ(version, (std::vector<uint8_t>{11, 0, 0, 0}));

    // The shortcuts of the shipped parameters, both choices on.
    for (const std::string& file : {folder() + "/Rillmere.desktop", menu() + "/Rillmere.desktop",
                                    menu() + "/Settings.desktop", menu() + "/Uninstall Rillmere.desktop",
                                    menu() + "/Read me.desktop", home.home() + "/Desktop/Rillmere.desktop"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(execOf(folder() + "/Rillmere.desktop"), folder() + "/Rillmere.exe /s");
    EXPECT_EQ(execOf(menu() + "/Settings.desktop"), folder() + "/Rillmere.exe /c");
    EXPECT_EQ(execOf(menu() + "/Uninstall Rillmere.desktop"), folder() + "/uninstall.exe /uninstall");
    EXPECT_EQ(execOf(menu() + "/Read me.desktop"), "xdg-open " + folder() + "/Readme.htm");
    EXPECT_EQ(fs::canonical(folder() + "/uninstall.exe"), fs::canonical(folder() + "/Uninstall.exe"));

    const std::string saverEntry = readFile(home.dataHome() + "/applications/screensavers/Rillmere.desktop");
    EXPECT_NE(saverEntry.find("\nCategories=Screensaver;\n"), std::string::npos);
    EXPECT_NE(saverEntry.find("\nExec=" + saver + " --root\n"), std::string::npos);
    // Icons are the desktop theme's names: a program file here carries no picture of its own.
    EXPECT_NE(saverEntry.find("\nIcon=preferences-desktop-screensaver\n"), std::string::npos);
    EXPECT_NE(readFile(menu() + "/Settings.desktop").find("\nIcon=application-x-executable\n"), std::string::npos);
    EXPECT_NE(readFile(menu() + "/Read me.desktop").find("\nIcon=text-x-generic\n"), std::string::npos);

    // Every entry is a valid Desktop Entry, menu entries filed under categories.
    for (const std::string& file : created) {
        if (!file.ends_with(".desktop")) continue;
        auto check = runProgram({"/usr/bin/desktop-file-validate", file});
        EXPECT_EQ(check.status, 0) << file << ": " << check.output;
        EXPECT_EQ(check.output.find("warning"), std::string::npos) << file << ": " << check.output;
    }
    EXPECT_NE(readFile(menu() + "/Settings.desktop").find("\nCategories=Settings;DesktopSettings;\n"),
              std::string::npos);

    // The maker's tool reads the uninstaller's log as the one file it is, checksum included.
    EXPECT_EQ(runProgram({kPacktool, "verify", folder() + "/Uninstall.exe"}).status, 0);

    std::vector<std::string> heads;
    const auto logged = loggedPaths(installLog(), &heads);
    // XScreenSaver's file is edited, not installed: its own log lines tell how to undo that.
    const std::string prefs = home.home() + "/.xscreensaver";
    ASSERT_EQ(heads.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(heads.begin(), heads.begin() + 3),
              (std::vector<std::string>{"Title:Rillmere", "version:1.1", "Xscreensaver:" + prefs}));
    EXPECT_NE(readFile(prefs).find("\"Rillmere\" " + saver + " --root"), std::string::npos);
    auto installed = created;
    installed.erase(prefs);
    EXPECT_EQ(logged, installed);
}

// The suite's installer carries the alarm clock too: installed beside the saver with its own
// menu entry, and removed whole by the uninstaller.
TEST_F(InstalledProduct, AlarmClockIsInstalledWithItsMenuEntryAndRemoved) {
    const auto before = snapshot();
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    const std::string clock = folder() + "/Dawnbell.exe";
    EXPECT_EQ(readFile(clock), readFile(kPayload + "/Dawnbell.exe"));
    EXPECT_EQ(access(clock.c_str(), X_OK), 0);
    EXPECT_EQ(execOf(menu() + "/Dawnbell.desktop"), clock);
    EXPECT_NE(readFile(menu() + "/Dawnbell.desktop").find("\nName=Dawnbell\n"), std::string::npos);
    // An alarm clock is no desktop setting: it is filed as a program of its own.
    EXPECT_NE(readFile(menu() + "/Dawnbell.desktop").find("\nCategories=Utility;\n"), std::string::npos);
    auto check = runProgram({"/usr/bin/desktop-file-validate", menu() + "/Dawnbell.desktop"});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");

    // The clock started at login writes its own autostart entry, which no log lists; one of
    // the user's own there names a program elsewhere.
    const std::string autostart = platform::lookupSpecialFolders().autostart;
    fs::create_directories(autostart);
    platform::DesktopEntry ours, mine;
    ours.name = "Clock";
    ours.exec = {clock, "--minimised"};
    mine.name = "Mine";
    mine.exec = {"/usr/bin/true"};
    ASSERT_TRUE(platform::writeDesktopEntry(autostart + "/dawnbell.desktop", ours));
    ASSERT_TRUE(platform::writeDesktopEntry(autostart + "/mine.desktop", mine));

    ASSERT_EQ(runProgram({folder() + "/uninstall.exe", "--unattended"}).status, 0);
    EXPECT_FALSE(fs::exists(clock));
    EXPECT_FALSE(fs::exists(menu() + "/Dawnbell.desktop"));
    EXPECT_FALSE(fs::exists(autostart + "/dawnbell.desktop"));
    EXPECT_TRUE(fs::exists(autostart + "/mine.desktop"));
    fs::remove(autostart + "/mine.desktop");
    fs::remove(autostart);
    EXPECT_EQ(leftAfterUninstall(before), std::set<std::string>{});
}

TEST_F(InstalledProduct, WithoutMenuAndDesktopChoices) {
    auto run = runProgram({kShippedSetup, "--unattended", "--no-desktop-icon", "--no-start-menu"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(folder() + "/Rillmere.desktop"));
    EXPECT_FALSE(fs::exists(menu()));
    EXPECT_FALSE(fs::exists(home.home() + "/Desktop/Rillmere.desktop"));
    const std::string log = installLog();
    EXPECT_EQ(log.find("Makedir:" + menu()), std::string::npos);
    EXPECT_EQ(log.find("/Desktop"), std::string::npos);
}

TEST_F(InstalledProduct, InstalledSaverDrawsASnapshot) {
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    const std::string picture = home.path() + "/shot.png";
    auto run = runProgram({folder() + "/Rillmere.exe", "--snapshot", picture, "--size", "64x36"}, home.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GT(fs::file_size(picture), 0u);
}

TEST_F(InstalledProduct, UninstallLeavesOnlyTheUsersFiles) {
    const auto before = snapshot();
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    const std::string mine = folder() + "/images/mine.jpg";
    testsupport::writeFile(mine, "the user's own picture");

    // Through the lower-case name the uninstall entry uses.
    auto run = runProgram({folder() + "/uninstall.exe", "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;

    // The temporary copy, its script and their folders are gone too.
    const std::string opt = home.home() + "/.local/opt";
    EXPECT_EQ(leftAfterUninstall(before), (std::set<std::string>{home.home() + "/.local", opt, opt + "/Tessaly",
                                                                 folder(), folder() + "/images", mine}));
    // Both hives are empty again: no product key, no uninstall entry, no key chain above them.
    std::unique_ptr<platform::RegistryKey> key;
    for (auto hive : {platform::Hive::CurrentUser, platform::Hive::LocalMachine})
        EXPECT_EQ(platform::RegistryKey::open(hive, "Software", platform::RegAccess::Read, key),
                  platform::RegStatus::NotFound);
}

// A reinstall lists again what the first installation made, the folder chain included.
TEST_F(InstalledProduct, ReinstallThenUninstallLeavesNothing) {
    const auto before = snapshot();
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    auto run = runProgram({folder() + "/uninstall.exe", "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(leftAfterUninstall(before), std::set<std::string>{});
}

// A payload whose log runs to megabytes (6,000 files with long names) is removed whole.
TEST_F(InstalledProduct, LargePayloadRoundTripLeavesNothing) {
    const std::string tree = home.path() + "/tree/Rillmere";
    testsupport::writeFile(tree + "/installparam.txt", "Title:Rillmere\r\nversion:1.1\r\n");
    const std::string longName(56, 'n');
    for (int i = 0; i < 6000; ++i)
        testsupport::writeFile(tree + "/folder" + std::to_string(i % 40) + "/" + longName + std::to_string(i), "x");
    const std::string installer = installerOf(tree);
    ASSERT_FALSE(installer.empty());
    fs::remove_all(home.path() + "/tree");
    const auto before = snapshot();
    auto run = runProgram({installer, "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GT(installLog().size(), 500000u);
    run = runProgram({folder() + "/uninstall.exe", "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(leftAfterUninstall(before), std::set<std::string>{});
}

// An upgrade keeps the user's settings and every file the user changed since it was
// installed, says so, and its uninstaller still removes everything.
TEST_F(InstalledProduct, UpgradeKeepsTheUsersChangedFiles) {
    const auto before = snapshot();
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    const std::string settings = folder() + "/Rillmere.ini";
    testsupport::writeFile(settings, readFile(settings) + "; the user's pictures\n");
    testsupport::writeFile(folder() + "/Readme.htm", "the user's notes");
    auto run = runProgram({kShippedSetup, "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Rillmere.ini"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Readme.htm"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Rillmere.exe"), std::string::npos) << "unchanged files are replaced: " << run.output;
    EXPECT_NE(readFile(settings).find("; the user's pictures\n"), std::string::npos);
    EXPECT_EQ(readFile(folder() + "/Readme.htm"), "the user's notes");

    // Kept once, kept again: the file still differs from what was installed.
    run = runProgram({kShippedSetup, "--unattended"});
    EXPECT_EQ(readFile(folder() + "/Readme.htm"), "the user's notes");

    // A settings file that cannot be read stays, and the default goes beside it.
    fs::remove(settings);
    fs::create_directory_symlink(home.path(), settings);
    run = runProgram({kShippedSetup, "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("could not be read"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_EQ(readFile(settings + ".new"), readFile(kPayload + "/Rillmere.ini"));

    fs::remove(settings);
    ASSERT_EQ(runProgram({folder() + "/uninstall.exe", "--unattended"}).status, 0);
    EXPECT_EQ(leftAfterUninstall(before), std::set<std::string>{});
}

// What killed uninstallations left in the temporary folder goes with the next installation;
// a link in the temporary folder's place leads the uninstaller's copy nowhere.
TEST_F(InstalledProduct, KilledUninstallsLeftoversGoAndTheTemporaryFolderIsNoLink) {
    const std::string temp = home.cacheHome() + "/tessaly/tmp";
    testsupport::writeFile(temp + "/uninstallsecond.exe", "a copy whose uninstall was killed");
    testsupport::writeFile(temp + "/DelUS.Ab12Cd", "its script");
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    EXPECT_FALSE(fs::exists(home.cacheHome() + "/tessaly"));

    const std::string elsewhere = home.path() + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(home.cacheHome() + "/tessaly");
    fs::create_directory_symlink(elsewhere, temp);
    auto run = runProgram({folder() + "/uninstall.exe", "--unattended"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(folder() + "/Rillmere.exe"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(InstalledProduct, SecondPhaseAloneUndoesTheInstallation) {
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    // Started with the switch of a second phase it undoes everything at once, no copy needed.
    fs::copy_file(folder() + "/Uninstall.exe", home.path() + "/second.exe");
    fs::permissions(home.path() + "/second.exe", fs::perms::owner_exec, fs::perm_options::add);
    auto run = runProgram({home.path() + "/second.exe", "--unattended", "/uninstallsecond"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(folder() + "/Rillmere.exe"));
}

// Flipped directory links are found before anything is written: nothing is installed at all.
TEST_F(InstalledProduct, DamagedDirectoryInstallsNothing) {
    const std::string copy = home.path() + "/setup-damaged";
    std::string bytes = readFile(kShippedSetup);
    coms::PackFile pack;
    ASSERT_GT(pack.open(kShippedSetup.c_str()), 8u);
    const size_t lastNext = pack.packStart() + 44 + 96 * (pack.recordCount() - 1) + 80;
    bytes[lastNext] = 0x40;  // the last entry's next link, far outside the table
    writeProgram(copy, bytes);
    expectRefusedWithNothingWritten(copy, "damaged");
}

// The payload's bytes are checked whole before anything is written: a flipped bit, and a swap
// of two differing bytes that leaves every additive checksum as it was, install nothing.
TEST_F(InstalledProduct, DamagedPayloadBytesInstallNothing) {
    coms::PackFile pack;
    ASSERT_GT(pack.open(kShippedSetup.c_str()), 8u);
    const std::string shipped = readFile(kShippedSetup);
    // Inside Rillmere.exe, away from its head: two neighbours that differ.
    const coms::PackRecord* program = nullptr;
    for (const auto& record : pack.records())
        if (std::string(record.name) == "Rillmere.exe") program = &record;
    ASSERT_NE(program, nullptr);
    size_t swapAt = pack.dataRegion() + program->offset + program->size / 2;
    while (shipped[swapAt] == shipped[swapAt + 1]) ++swapAt;

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"flipped bit in the last file", [](std::string& bytes) { bytes.back() ^= 0x10; }},
        {"swapped bytes", [&](std::string& bytes) { std::swap(bytes[swapAt], bytes[swapAt + 1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = shipped;
        c.damage(bytes);
        const std::string copy = home.path() + "/setup-damaged";
        writeProgram(copy, bytes);
        expectRefusedWithNothingWritten(copy, "is not the one it was built with");
        auto verify = runProgram({kPacktool, "verify", copy});
        EXPECT_EQ(verify.status, 1) << verify.output;
        EXPECT_NE(verify.output.find("SHA-256"), std::string::npos) << verify.output;
    }
}

// A pack built before the digest (reserved1 and the root name's tail zero) still installs; its
// files' checksums are then all checked before anything is written.
TEST_F(InstalledProduct, OlderPackWithoutDigestInstallsAndIsStillChecked) {
    coms::PackFile pack;
    ASSERT_GT(pack.open(kShippedSetup.c_str()), 8u);
    std::string bytes = readFile(kShippedSetup);
    std::fill_n(bytes.begin() + pack.packStart() + 36, 4, '\0');
    std::fill_n(bytes.begin() + pack.packStart() + 44 + 32, 32, '\0');
    const std::string old = home.path() + "/setup-old";
    writeProgram(old, bytes);

    bytes.back() ^= 0x10;
    const std::string damaged = home.path() + "/setup-old-damaged";
    writeProgram(damaged, bytes);
    expectRefusedWithNothingWritten(damaged, "pack.dat's bytes do not match its checksum");

    auto run = runProgram({old, "--unattended"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder() + "/pack.dat"), readFile(kPayload + "/pack.dat"));
    auto verify = runProgram({kPacktool, "verify", old});
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("no SHA-256 (an older pack)"), std::string::npos) << verify.output;
}

// A command line that cannot be read is refused, with the usage on stderr, before anything is
// written; the script actions answer without installing and without a window.
TEST_F(InstalledProduct, UnknownOptionsAreRefusedAndScriptActionsWriteNothing) {
    const auto before = snapshot();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output;
        const char* errors;
    } cases[] = {
        {{"--bogus-option"}, 2, "", "setup: unknown option --bogus-option\nusage: setup"},
        {{"--unattended", "-x"}, 2, "", "unknown option -x"},
        {{"--unattended", "--target"}, 2, "", "--target needs a folder"},
        {{"--list", "--check"}, 2, "", "--check cannot be combined with --list"},
        {{"--check", "/uninstall"}, 2, "", "not with a mode switch"},
        {{"--help"}, 0, "--extract-only DIR", ""},
        {{"--unattended", "--list"}, 0, "       82645  Rillmere/images/sample.jpg\n", ""},
        {{"--check"}, 0, "Rillmere 1.1: 8 files", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{kShippedSetup};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(argv.back());
        auto run = runProgram(argv, "", setup_test::Streams::Apart);
        EXPECT_EQ(run.status, c.status) << run.output << run.errors;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
        if (c.status == 2) {
            EXPECT_EQ(run.output, "");
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(productKey());
}

TEST_F(InstalledProduct, ExtractOnlyUnpacksWithoutRegistrationShortcutsOrUninstaller) {
    const auto before = snapshot();
    const std::string target = home.home() + "/unpacked";
    auto run = runProgram({kShippedSetup, "--extract-only", target});
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> expected{target, target + "/Rillmere"};
    for (const auto& entry : fs::recursive_directory_iterator(kPayload)) {
        const std::string copy = target + "/Rillmere/" + fs::relative(entry.path(), kPayload).string();
        expected.insert(copy);
        if (entry.is_regular_file()) {
            EXPECT_EQ(readFile(copy), readFile(entry.path())) << copy;
        }
    }
    std::set<std::string> made;
    const auto after = snapshot();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(made, made.end()));
    EXPECT_EQ(made, expected);
    EXPECT_FALSE(productKey());
    EXPECT_TRUE(access((target + "/Rillmere/Rillmere.exe").c_str(), X_OK) == 0);
}

// Unattended never starts the desktop's screen-saver settings; it shows its progress on stderr
// when that is a terminal (and not when told to be quiet), never into a pipe or a log.
TEST_F(InstalledProduct, UnattendedOpensNoWindowAndShowsProgressOnlyOnATerminal) {
    const std::string bin = home.path() + "/bin";
    const std::string marker = home.path() + "/settings-started";
    testsupport::writeFile(bin + "/xscreensaver-settings", "#!/bin/sh\ntouch '" + marker + "'\n");
    fs::permissions(bin + "/xscreensaver-settings", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + path).c_str(), 1);

    auto piped = runProgram({kShippedSetup, "--unattended"});
    auto shown = runProgram({kShippedSetup, "--unattended"}, "", setup_test::Streams::Terminal);
    auto quiet = runProgram({kShippedSetup, "--unattended", "--quiet"}, "", setup_test::Streams::Terminal);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(piped.output.find('%'), std::string::npos) << piped.output;
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("installing Rillmere 1.1 100%"), std::string::npos) << shown.output;
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find('%'), std::string::npos) << quiet.output;
    // A detached start may lag its installer's end by a moment.
    for (int i = 0; i < 20 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(marker));
}

// Links already in the installation folder lead nothing out of it, on either side: a folder link
// is refused (the installation says so and is undone), a file link is replaced by the real file
// and that goes again with the rest; what the links point at is never touched.
TEST_F(InstalledProduct, LinksInTheInstallationFolderAreNeverFollowed) {
    const std::string other = home.path() + "/other";
    testsupport::writeFile(other + "/pictures/sample.jpg", "someone else's");
    testsupport::writeFile(other + "/notes.htm", "someone else's notes");
    fs::create_directories(folder());
    fs::create_directory_symlink(other + "/pictures", folder() + "/images");
    fs::create_symlink(other + "/notes.htm", folder() + "/Readme.htm");

    auto run = runProgram({kShippedSetup, "--unattended"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("images is a symbolic link"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(other + "/pictures/sample.jpg"), "someone else's");
    EXPECT_EQ(readFile(other + "/notes.htm"), "someone else's notes");
    EXPECT_TRUE(fs::is_symlink(folder() + "/images"));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"images"});
}

// What can be known before writing is told before writing, with the path and the reason:
// a file where the folder should be, a file system without room for the payload.
TEST_F(InstalledProduct, TargetThatCannotHoldItIsRefusedBeforeWriting) {
    testsupport::writeFile(home.path() + "/a-file", "x");
    const auto before = snapshot();
    auto run = runProgram({kShippedSetup, "--unattended", "--target", home.path() + "/a-file"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("cannot create folder " + home.path() + "/a-file: Not a directory"), std::string::npos)
        << run.output;
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(productKey());

    // A small file system of its own, mounted where only this run sees it.
    const std::string small = home.path() + "/small";
    fs::create_directory(small);
    run = runProgram({"/usr/bin/unshare", "-Urm", "/bin/sh", "-c",
                      "mount -t tmpfs -o size=256k none \"$0\" || exit 99; \"$1\" --unattended --target \"$0\"; "
                      "status=$?; ls -A \"$0\"; exit $status",
                      small, kShippedSetup});
    if (run.status == 99) GTEST_SKIP() << "no private mounts here: " << run.output;
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("cannot install into " + small + "/Rillmere: No space left on device ("),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Rillmere\n"), std::string::npos) << "nothing is made on it: " << run.output;
    EXPECT_EQ(snapshot(), before);
}

// A write that fails midway (here a file larger than the process may write) stops the
// installation; all it wrote is removed again and the reason is told once.
TEST_F(InstalledProduct, WriteFailingMidwayUndoesEverything) {
    const std::string tree = home.path() + "/tree/Rillmere";
    testsupport::writeFile(tree + "/installparam.txt",
                           "Title:Rillmere\r\nversion:1.1\r\nstartmenu:$a/f0$F$$$\r\ndesktopicon:$a/f0$F$$$\r\n");
    for (int i = 0; i < 8; ++i) testsupport::writeFile(tree + "/a/f" + std::to_string(i), "small");
    const uintmax_t limit = fs::file_size(kBareSetup) + (1 << 20);
    testsupport::writeFile(tree + "/b/big", std::string(limit + 1, 'b'));
    testsupport::writeFile(tree + "/b/big2", std::string(limit + 1, 'c'));
    const std::string installer = installerOf(tree);
    ASSERT_FALSE(installer.empty());
    fs::remove_all(home.path() + "/tree");
    const auto before = snapshot();
    auto run = runProgram({"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=$0 \"$1\" --unattended",
                           std::to_string(limit), installer});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("/b/big: File too large"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("File too large", run.output.find("File too large") + 1), std::string::npos)
        << "told once: " << run.output;
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(productKey());
}

// A folder that turns out read-only midway (mounted so where only this run sees it) stops
// the installation there; everything before it is undone and the reason told.
TEST_F(InstalledProduct, ReadOnlyFolderMidwayUndoesEverything) {
    fs::create_directories(folder() + "/images");
    const auto before = snapshot();
    auto run = runProgram({"/usr/bin/unshare", "-Urm", "/bin/sh", "-c",
                           "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 99; "
                           "exec \"$1\" --unattended",
                           folder() + "/images", kShippedSetup});
    if (run.status == 99) GTEST_SKIP() << "no private mounts here: " << run.output;
    expectUndone(run, "images/sample.jpg: Read-only file system", before);
}

// The menu folder is entered without following a link at its name: a link there to another
// folder makes the installation fail and be undone, and nothing in that folder is touched,
// neither by the installation nor by its undoing. The user's XScreenSaver file comes back too.
TEST_F(InstalledProduct, LinkAtTheMenuFolderIsRefusedAndEverythingUndone) {
    const std::string elsewhere = home.path() + "/elsewhere";
    testsupport::writeFile(elsewhere + "/Settings.desktop", "someone else's");
    fs::create_directories(home.dataHome() + "/applications");
    fs::create_directory_symlink(elsewhere, menu());
    const std::string prefs = home.home() + "/.xscreensaver";
    const std::string original = readFile(TESSALY_SOURCE_DIR "/tests/setup/data/xscreensaver");
    testsupport::writeFile(prefs, original);
    const auto before = snapshot();
    auto run = runProgram({kShippedSetup, "--unattended"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("cannot write into " + menu() + ": it is a symbolic link"), std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(elsewhere + "/Settings.desktop"), "someone else's");
    EXPECT_EQ(readFile(prefs), original);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(productKey());

    // A failed reinstall leaves the earlier installation as it was, its saver still selected,
    // and its uninstaller still puts the user's file back.
    fs::remove(menu());
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    const std::string installed = readFile(prefs);
    fs::remove_all(menu());
    fs::create_directory_symlink(elsewhere, menu());
    EXPECT_NE(runProgram({kShippedSetup, "--unattended"}).status, 0);
    EXPECT_EQ(readFile(prefs), installed);
    EXPECT_TRUE(fs::is_regular_file(folder() + "/Rillmere.exe"));
    EXPECT_EQ(runProgram({folder() + "/uninstall.exe", "--unattended"}).status, 0);
    EXPECT_EQ(readFile(prefs), original);
    EXPECT_EQ(readFile(elsewhere + "/Settings.desktop"), "someone else's");
}

// A name with a line break would split its log line, so the uninstaller would remove another
// file: such a payload is refused before anything is written.
TEST_F(InstalledProduct, ControlCharacterNameIsRefusedBeforeWriting) {
    const std::string tree = home.path() + "/tree/Rillmere";
    testsupport::writeFile(tree + "/installparam.txt", "Title:Rillmere\r\nversion:1.1\r\n");
    testsupport::writeFile(tree + "/aXXb.txt", "split me");
    std::string installer = installerOf(tree);
    ASSERT_FALSE(installer.empty());
    std::string bytes = readFile(installer);
    const size_t at = bytes.rfind("aXXb.txt");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 1, 2, "\r\n");
    testsupport::writeFile(installer, bytes);
    fs::remove_all(home.path() + "/tree");
    expectRefusedWithNothingWritten(installer, "unsafe name");
}

// Killed at any point after it began writing, an installation leaves no file that looks whole
// and is not, only hidden ones named after a file it was writing; running it again completes it
// and removes those, and its uninstaller removes everything.
// (Kills start once the uninstaller exists: before it, only the folder chain is being made.)
TEST_F(InstalledProduct, KilledInstallationIsRepairedAndRemovedWhole) {
    const std::string tree = home.path() + "/tree/Rillmere";
    testsupport::writeFile(tree + "/installparam.txt", "Title:Rillmere\r\nversion:1.1\r\nworkshortcut:$a/f0$F$$$\r\n");
    for (int i = 0; i < 24; ++i)
        testsupport::writeFile(tree + "/" + (i % 2 ? "a/" : "b/c/") + "f" + std::to_string(i),
                               std::string(1 << 20, static_cast<char>('a' + i)));
    const std::string installer = installerOf(tree);
    ASSERT_FALSE(installer.empty());
    const auto before = snapshot();

    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int pid = setup_test::startProgram({installer, "--unattended"});
        ASSERT_GT(pid, 0);
        // However loaded the machine, the kill must not come before the uninstaller: wait
        // for the file itself, with a bound only against a program that never makes it.
        for (int i = 0; i < 600000 && !fs::exists(folder() + "/Uninstall.exe"); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_TRUE(fs::exists(folder() + "/Uninstall.exe")) << "the installation never made its uninstaller";
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!fs::exists(folder())) continue;
        EXPECT_EQ(runProgram({kPacktool, "verify", folder() + "/Uninstall.exe"}).status, 0)
            << "the uninstaller's log is whole wherever the installation stopped";
        for (auto& entry : fs::recursive_directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            const std::string source = tree + "/" + fs::relative(entry.path(), folder()).string();
            std::smatch hidden;
            if (std::regex_match(name, hidden, std::regex(R"(\.(.+)\.[A-Za-z0-9]{8})"))) {
                // Named after a file of the payload, or one the installation made (its uninstaller).
                EXPECT_TRUE(fs::exists(fs::path(source).parent_path() / hidden[1].str()) ||
                            fs::exists(entry.path().parent_path() / hidden[1].str()))
                    << entry.path();
                continue;
            }
            EXPECT_NE(name.front(), '.') << entry.path();
            if (entry.is_regular_file() && !entry.is_symlink() && fs::exists(source)) {
                EXPECT_EQ(readFile(entry.path()), readFile(source)) << entry.path();
            }
        }
        if (round % 2 == 1) {
            // Removed as it is; otherwise repaired by the next round's run.
            ASSERT_EQ(runProgram({folder() + "/uninstall.exe", "--unattended"}).status, 0);
            EXPECT_EQ(leftAfterUninstall(before), std::set<std::string>{});
        }
    }
    auto run = runProgram({installer, "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder() + "/a/f1"), readFile(tree + "/a/f1"));

    // What a run killed while it named a file leaves (the kills above seldom land there).
    const std::string leftover = folder() + "/a/.f1.Left0ver";
    const std::string notALeftover = folder() + "/a/.f1.mine";
    const std::string uninstallerLeftover = folder() + "/.Uninstall.exe.Left0ver";
    testsupport::writeFile(leftover, "half of f1");
    testsupport::writeFile(uninstallerLeftover, "half of the uninstaller");
    testsupport::writeFile(notALeftover, "the user's");
    ASSERT_EQ(runProgram({installer, "--unattended"}).status, 0);
    EXPECT_FALSE(fs::exists(leftover)) << "the repair removes it";
    EXPECT_FALSE(fs::exists(uninstallerLeftover)) << "the repair removes it";
    testsupport::writeFile(folder() + "/b/c/.f0.Left0ver", "half of f0");
    ASSERT_EQ(runProgram({folder() + "/uninstall.exe", "--unattended"}).status, 0);
    const std::string opt = home.home() + "/.local/opt";
    EXPECT_EQ(leftAfterUninstall(before), (std::set<std::string>{home.home() + "/.local", opt, opt + "/Tessaly",
                                                                 folder(), folder() + "/a", notALeftover}));
    EXPECT_EQ(readFile(notALeftover), "the user's");
    EXPECT_FALSE(productKey());
}

// An XScreenSaver user's own file, as xscreensaver-settings wrote it: the saver is selected in
// it while installed, and the file is byte for byte as it was once uninstalled.
TEST_F(InstalledProduct, XScreenSaverUsersFileComesBackAsItWas) {
    const std::string prefs = home.home() + "/.xscreensaver";
    const std::string original = readFile(TESSALY_SOURCE_DIR "/tests/setup/data/xscreensaver");
    testsupport::writeFile(prefs, original);
    ASSERT_EQ(runProgram({kShippedSetup, "--unattended"}).status, 0);
    const std::string installed = readFile(prefs);
    EXPECT_NE(installed.find("\nmode:\t\tone\nselected:\t0\n"), std::string::npos);
    EXPECT_NE(installed.find("\\\n  GL: \t\t\t\t\"Rillmere\" " + home.home() + "/.local/bin/Rillmere.scr --root"),
              std::string::npos);

    auto run = runProgram({folder() + "/uninstall.exe", "--unattended"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(prefs), original);
}

// Without a display the installer's pages cannot show: it says so in one line and fails at
// once, rather than aborting inside the toolkit.
TEST(ShippedInstaller, WithoutADisplayItFailsAtOnceInOneLine) {
    for (const testsupport::NoDisplay how : {testsupport::NoDisplay::Unset, testsupport::NoDisplay::Empty}) {
        const testsupport::HeadlessRun run = testsupport::runWithoutDisplay(kShippedSetup, "", true, how);
        EXPECT_TRUE(testsupport::failedInOneLineForTheDisplay(run)) << run.status << ": " << run.output;
    }
}
