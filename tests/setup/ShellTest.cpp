// Shell integration pieces: launcher files, special folders, the logged folder chain and the
// registry entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/TempFolder.h"
#include "coms/pack/PackFile.h"
#include "platform/registry/Registry.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/SpecialFolders.h"
#include "setup/install/InstallWorker.h"
#include "setup/params/InstallState.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/RegistryEntries.h"
#include "setup/shell/ScreenSaverSelection.h"
#include "setup/shell/Shortcuts.h"

using namespace setup;

namespace {

// Collects LogHook lines while alive.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The hook holds a pointer to this object, and each line is copied because a string_view
        // does not own its text.
        coms::LogHook = [this](std::string_view line, bool) { lines.emplace_back(line); };
    }
    // Sets the hook to null instead of putting an earlier one back, so two captures must not
    // overlap: the end of one would silence the other.
    ~LogCapture() { coms::LogHook = nullptr; }
};

}  // namespace

// The expected strings are escaped twice, once for C++ and once for the desktop file. A dollar
// sign or backtick in a quoted argument gets two backslashes in the file, a backslash becomes
// four, and a percent sign is doubled because a single one starts a field code. The empty argument
// is written as a pair of quotes, or it would vanish from the command.
TEST(DesktopEntry, ExecQuotesWhatTheRulesReserve) {
    struct Case {
        std::vector<std::string> argv;
        const char* exec;
    } cases[] = {
        {{"/opt/R/Rillmere.exe", "/s"}, "/opt/R/Rillmere.exe /s"},
        {{"/opt/My Apps/R.exe"}, "\"/opt/My Apps/R.exe\""},
        {{"/a/$HOME`x`", "100%"}, "\"/a/\\\\$HOME\\\\`x\\\\`\" 100%%"},
        {{"/a\\b"}, "\"/a\\\\\\\\b\""},
        {{"/r", ""}, "/r \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::execLine(c.argv), c.exec);
        // Read back, the line names the program it was written for, however it was quoted.
        EXPECT_EQ(platform::execProgram(c.exec), c.argv[0]);
    }
    // A quote that never closes gives no program name at all, not the part read so far.
    EXPECT_EQ(platform::execProgram("\"/opt/never closed"), "");

    testsupport::TempFolder home{testsupport::Redirect::Login};
    // The line break in the name must come out as a backslash and an n; a real one would end the
    // value and let the rest pass for a line of its own.
    platform::DesktopEntry entry{"Read\nme", {"/x"}, "/opt", "About it", "/x", "Screensaver;", "MATE;"};
    const std::string file = home.path() + "/e.desktop";
    ASSERT_TRUE(platform::writeDesktopEntry(file, entry));
    EXPECT_EQ(testsupport::readFile(file),
              "[Desktop Entry]\nType=Application\nName=Read\\nme\nComment=About it\nExec=/x\nPath=/opt\nIcon=/x\n"
              "Categories=Screensaver;\nOnlyShowIn=MATE;\n");
    // The parent folder is not made on the way, so writing into a missing one reports failure.
    EXPECT_FALSE(platform::writeDesktopEntry(home.path() + "/missing/e.desktop", entry));
}

TEST(SpecialFolders, DefaultsOverridesAndUserDirs) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    platform::SpecialFolders f = platform::lookupSpecialFolders();
    EXPECT_EQ(f.startMenuPrograms, home.dataHome() + "/applications");
    EXPECT_EQ(f.screenSavers, home.dataHome() + "/applications/screensavers");
    EXPECT_EQ(f.desktop, home.home() + "/Desktop");
    EXPECT_EQ(f.windows, home.home() + "/.local/bin");
    EXPECT_EQ(f.temp, home.cacheHome() + "/tessaly/tmp");
    EXPECT_EQ(f.installRoot, home.home() + "/.local/opt/Tessaly");

    // The desktop folder comes from the user's own settings file, with $HOME in its value expanded
    // and comment lines skipped.
    testsupport::writeFile(home.path() + "/config/user-dirs.dirs",
                           "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // The trailing slash is dropped from the result, so names can be joined with a single slash.
    setenv("TESSALY_WINDOWS_DIR", "/srv/bin/", 1);
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    f = platform::lookupSpecialFolders();
    EXPECT_EQ(f.desktop, home.home() + "/Schreibtisch");
    EXPECT_EQ(f.windows, "/srv/bin");
    EXPECT_EQ(f.startMenuPrograms, home.home() + "/.local/share/applications");
    // The environment belongs to the whole process, so an override left set would reach the tests
    // that run after this one.
    unsetenv("TESSALY_WINDOWS_DIR");
}

TEST(FolderChain, CreatesAndLogsOnlyMissingFolders) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    LogCapture log;
    const std::string target = home.path() + "/Apps/Tessaly/Rillmere";
    // Parents are logged with a trailing slash and the last folder without one, even though the
    // argument ends in a slash here. The temporary home exists already and gets no line.
    ASSERT_EQ(createFolderChain(target + "/"), "");
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Makedir:" + home.path() + "/Apps/",
                                                   "Makedir:" + home.path() + "/Apps/Tessaly/", "Makedir:" + target}));
    // On the second call every folder is there, so success comes with an empty log: only folders
    // made by the call itself are listed.
    log.lines.clear();
    EXPECT_EQ(createFolderChain(target), "");
    EXPECT_TRUE(log.lines.empty());

    testsupport::writeFile(home.path() + "/file", "x");
    // The message names the path in the way and the reason.
    EXPECT_EQ(createFolderChain(home.path() + "/file/sub"),
              "cannot create folder " + home.path() + "/file: Not a directory");
    // A relative path is refused with a message, and neither failure leaves a Makedir line behind.
    EXPECT_NE(createFolderChain("relative/path"), "");
    EXPECT_TRUE(log.lines.empty());
}

// A tilde counts only as the first character, so /a/~b stays as typed. The title is added unless
// the path already ends in it, compared without regard to case: /opt/r/ with the title R stays
// /opt/r.
TEST(InstallationFolder, LeadingTildeIsTheHomeAndTheTitleComesOnce) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    EXPECT_EQ(installationFolder("~/Games", "R"), home.home() + "/Games/R");
    EXPECT_EQ(installationFolder("~", "R"), home.home() + "/R");
    EXPECT_EQ(installationFolder("/opt/r/", "R"), "/opt/r");
    EXPECT_EQ(installationFolder("/a/~b", "R"), "/a/~b/R");

    // A payload nested too deeply for any folder is named as the cause, not the folder.
    std::string deep = home.path() + "/tree/R";
    // Ten levels of a slash and 30 letters add 310 characters below R, so even the very short
    // target /R cannot take this payload.
    for (int i = 0; i < 10; ++i) deep += "/" + std::string(30, static_cast<char>('a' + i));
    testsupport::writeFile(deep + "/f", "x");
    coms::PackFile pack;
    ASSERT_GT(pack.buildTree((home.path() + "/tree/R").c_str()), 0u);
    EXPECT_EQ(folderProblem("/R", pack).find("The payload's folders nest too deeply"), 0u) << folderProblem("/R", pack);
    coms::PackFile shallow;
    testsupport::writeFile(home.path() + "/flat/R/f", "x");
    ASSERT_GT(shallow.buildTree((home.path() + "/flat/R").c_str()), 0u);
    EXPECT_EQ(folderProblem("/R", shallow), "");
    // The same shallow pack that fits under /R is refused here, where the target alone has 253
    // characters (1 + 250 + 2). This time the message is about what the deepest entry adds to the
    // folder.
    EXPECT_NE(folderProblem("/" + std::string(250, 'x') + "/R", shallow).find("deepest entry adds"), std::string::npos);
}

TEST(RegistryEntries, ProductKeyAndUninstallEntry) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    InstallState state;
    deriveInstallState("Title:Rillmere\r\nversion:1.1", state);
    state.installFolder = "/opt/Tessaly/Rillmere";
    // With nothing registered yet the earlier folder is an empty string; after the write below,
    // the same call finds the folder just stored.
    EXPECT_EQ(previousInstallFolder(state), "");
    ASSERT_TRUE(writeRegistryEntries(state));
    EXPECT_EQ(previousInstallFolder(state), "/opt/Tessaly/Rillmere");

    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::open(platform::Hive::CurrentUser, "Software\\Tessaly\\Rillmere",
                                          platform::RegAccess::Read, key),
              platform::RegStatus::Ok);
    std::vector<uint8_t> version;
    ASSERT_EQ(key->readBinary("version", version), platform::RegStatus::Ok);
    // Version 1.1 is stored as the number 11 in four bytes, lowest byte first.
    EXPECT_EQ(version, (std::vector<uint8_t>{11, 0, 0, 0}));
    ASSERT_EQ(platform::RegistryKey::open(platform::Hive::LocalMachine, state.uninstallKey(), platform::RegAccess::Read,
                                          key),
              platform::RegStatus::Ok);
    std::string value;
    key->readString("UninstallString", value);
    EXPECT_EQ(value, "\"/opt/Tessaly/Rillmere/uninstall.exe\" /uninstall");
    key->readString("DisplayName", value);
    EXPECT_EQ(value, "Rillmere 1.1");
    key.reset();

    // The saver's own subkeys go with the product key.
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, state.productKey() + "\\Screen 1", key),
              platform::RegStatus::Ok);
    key.reset();
    removeRegistryEntries(state);
    EXPECT_EQ(platform::RegistryKey::open(platform::Hive::CurrentUser, state.productKey(), platform::RegAccess::Read,
                                          key),
              platform::RegStatus::NotFound);
    EXPECT_EQ(platform::RegistryKey::open(platform::Hive::LocalMachine, state.uninstallKey(), platform::RegAccess::Read,
                                          key),
              platform::RegStatus::NotFound);
}

TEST(RegistryEntries, UnwritableMachineHiveFailsSilently) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    testsupport::writeFile(home.path() + "/not-a-folder", "");
    // The path runs through a regular file, so no folder can be made there, whatever rights the
    // test runs with. The write still counts as a success, and the install folder is still found
    // without the machine hive.
    setenv("TESSALY_SYSTEM_DIR", (home.path() + "/not-a-folder/system").c_str(), 1);
    InstallState state;
    deriveInstallState("Title:Rillmere\r\nversion:1.1", state);
    state.installFolder = "/opt/R";
    EXPECT_TRUE(writeRegistryEntries(state));
    EXPECT_EQ(previousInstallFolder(state), "/opt/R");
}

// A name ending in .exe, in any case, is run directly with its arguments, the leading blank
// removed. Anything else is handed to xdg-open as a document, and the text after it is dropped.
TEST(Shortcuts, LauncherRunsProgramsAndOpensDocuments) {
    EXPECT_EQ(launcherCommand("/i/Rillmere.exe", " /s"), (std::vector<std::string>{"/i/Rillmere.exe", "/s"}));
    EXPECT_EQ(launcherCommand("/i/uninstall.EXE", " /uninstall"),
              (std::vector<std::string>{"/i/uninstall.EXE", "/uninstall"}));
    EXPECT_EQ(launcherCommand("/i/Readme.htm", "\r\ndesktopicon:"),
              (std::vector<std::string>{"xdg-open", "/i/Readme.htm"}));
}

TEST(Shortcuts, LinkNamesStayInTheirFolder) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    LogCapture log;
    InstallState state;
    // The first link name would climb out of the install folder, the second is plain. The bad
    // entry is skipped without stopping the one after it.
    deriveInstallState("Title:T\r\nversion:1\r\nworkshortcut:$a.exe$../escape$d$$\r\nworkshortcut:$a.exe$ok$d$$",
                       state);
    state.folders = platform::lookupSpecialFolders();
    state.installFolder = home.path() + "/T";
    // With the start menu and desktop choices off, the log holds lines for the work shortcuts
    // alone, which the count below relies on.
    state.startMenuChoice = state.desktopChoice = false;
    std::filesystem::create_directories(state.installFolder);
    makeShortcuts(state);
    // This is where the name ../escape would lead from the install folder, T.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/escape.desktop"));
    EXPECT_TRUE(std::filesystem::exists(state.installFolder + "/ok.desktop"));
    ASSERT_EQ(log.lines.size(), 2u);  // the entry and its sum
    EXPECT_EQ(log.lines[0], "Copyfile:" + state.installFolder + "/ok.desktop");
    EXPECT_TRUE(log.lines[1].starts_with("Filesum:") && log.lines[1].ends_with("/ok.desktop")) << log.lines[1];
}

// The saver's copy goes into the user's own program folder: a file of that name already there
// is listed for removal only once the installation has replaced it.
TEST(ScreenSaverFile, AFileAlreadyThereIsListedOnlyOnceReplaced) {
    testsupport::TempFolder home{testsupport::Redirect::Login};
    InstallState state;
    state.title = "Rillmere";
    state.screenSaverFile = "Rillmere.scr";
    state.programEntry = "Rillmere.exe";
    state.folders.windows = home.path() + "/bin";
    state.folders.screenSavers = home.path() + "/savers";
    const std::string saver = state.folders.windows + "/Rillmere.scr";
    testsupport::writeFile(saver, "the user's own");
    coms::PackFile nothingPacked;  // the program entry cannot be found
    {
        LogCapture log;
        installScreenSaverFile(state, nothingPacked);
        // Other lines may be logged; only the saver's own path must be absent, since undoing the
        // log would then delete a file the installation never replaced.
        for (const std::string& line : log.lines) EXPECT_NE(line, "Copyfile:" + saver);
    }
    EXPECT_EQ(testsupport::readFile(saver), "the user's own");

    // With no file in the way the same failing installation does list the path, so a run cut short
    // while writing still leaves a record of it.
    std::filesystem::remove(saver);
    LogCapture log;
    installScreenSaverFile(state, nothingPacked);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Copyfile:" + saver), log.lines.end())
        << "a new file is listed before it is written";
}
