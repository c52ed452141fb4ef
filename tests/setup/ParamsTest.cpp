// Parameter lookup, shortcut lines and the command line, on the shipped parameter file and on
// the lines whose reading is easy to get wrong.
#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "setup/params/CommandLine.h"
#include "setup/params/InstallState.h"
#include "setup/params/ParamLookup.h"
#include "setup/params/Requirements.h"
#include "setup/params/ShortcutLines.h"
#include "setup/params/TextLines.h"

using namespace setup;

namespace {

// The macro is a string literal that the compiler joins to the path, so the test reads the file in
// the source tree, whatever directory it is run from.
std::string shippedText() { return testsupport::readFile(TESSALY_SOURCE_DIR "/assets/payload/installparam.txt"); }

// Derives the state from text alone, without a pack, which lets the tests try parameters no
// builder would have to accept.
InstallState stateFor(std::string text) {
    InstallState state;
    deriveInstallState(std::move(text), state);
    return state;
}

}  // namespace

TEST(TextLines, EndAtTheirFirstCrAndResumePastItsLf) {
    using Lines = std::vector<std::string_view>;
    // Reading resumes two characters after a CR, whatever the second one is, which is why the X is
    // lost. "Title:T\r\n" has its CR at 7 and resumes at 9, exactly its length, so an empty line
    // follows. "a\r" would resume at 3, past its length of 2, and yields no further line.
    const struct {
        std::string_view text;
        Lines lines;
    } cases[] = {
        {"", {""}},
        {"Title:T", {"Title:T"}},
        {"Title:T\r\nversion:1", {"Title:T", "version:1"}},
        {"Title:T\r\n", {"Title:T", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"Copyfile:/a\rXCopyfile:/b\r\n", {"Copyfile:/a", "Copyfile:/b", ""}},  // a lone CR ends a line too
        {"a\r", {"a"}},
    };
    // The text is printed with its CR and LF escaped, so a failure shows which case it was.
    for (const auto& c : cases) EXPECT_EQ(textLines(c.text), c.lines) << testing::PrintToString(std::string(c.text));
}

TEST(ShippedParameters, LinesEndInCrLfButTheLast) {
    const std::string text = shippedText();
    ASSERT_FALSE(text.empty());
    // "Title:Rillmere" has 14 characters, and CR and LF make 16.
    EXPECT_EQ(text.substr(0, 16), "Title:Rillmere\r\n");
    EXPECT_EQ(text.back(), '$');
    size_t lines = 0, bareLf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            // The test for i == 0 comes first so that text[i - 1] is never read before the start.
            bareLf += i == 0 || text[i - 1] != '\r';
        }
    }
    // Twelve line ends make thirteen lines, the last of them closed by its "$" alone.
    EXPECT_EQ(lines, 12u);
    EXPECT_EQ(bareLf, 0u);
}

TEST(ShippedParameters, GiveTheInstallState) {
    const InstallState state = stateFor(shippedText());
    EXPECT_EQ(state.title, "Rillmere");
    EXPECT_EQ(state.versionText, "1.1");
    EXPECT_EQ(state.caption, "Rillmere 1.1");
    EXPECT_EQ(state.programEntry, "Rillmere.exe");
    EXPECT_EQ(state.screenSaverFile, "Rillmere.scr");
    // The digits are read without the dot: "1.1" becomes 11.
    EXPECT_EQ(state.versionNumber, 11u);
    EXPECT_TRUE(state.screensaver);
    EXPECT_TRUE(state.setScreensaver);
    EXPECT_EQ(state.requiredDirectX, 8);
    EXPECT_EQ(state.productKey(), "Software\\Tessaly\\Rillmere");
    EXPECT_EQ(state.uninstallKey(), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rillmere");
}

TEST(ShippedParameters, ShortcutLinesInGroupOrder) {
    const InstallState state = stateFor(shippedText());
    const auto work = shortcutLines(state.parameterText, "workshortcut:", state);
    const auto menu = shortcutLines(state.parameterText, "startmenu:", state);
    const auto desk = shortcutLines(state.parameterText, "desktopicon:", state);
    // Fatal, because the checks below index into these lists.
    ASSERT_EQ(work.size(), 1u);
    ASSERT_EQ(menu.size(), 5u);
    ASSERT_EQ(desk.size(), 1u);
    EXPECT_EQ(menu[0].linkName, "Rillmere");
    // The space before the switch is part of the field and is kept.
    EXPECT_EQ(menu[1].arguments, " /c");
    EXPECT_EQ(menu[2].target, "uninstall.exe");
    // The suite's alarm clock, without arguments.
    EXPECT_EQ(menu[3].target, "Dawnbell.exe");
    EXPECT_EQ(menu[3].linkName, "Dawnbell");
    EXPECT_EQ(menu[3].arguments, "");
    // The read-me line: "%$" is an empty macro that eats the first "$"; the last field then
    // runs into the next line up to its first "$".
    EXPECT_EQ(menu[4].target, "Readme.htm");
    EXPECT_EQ(menu[4].linkName, "Read me");
    EXPECT_EQ(menu[4].description, "Read me");
    EXPECT_EQ(menu[4].arguments, "\r\ndesktopicon:");
    EXPECT_EQ(desk[0].target, "Rillmere.exe");
    EXPECT_EQ(desk[0].arguments, " /s");
}

TEST(ShortcutLine, WorkedLines) {
    // The macros take their values from this state: %app% and %title% give the title, %appexe% the
    // title with ".exe".
    const InstallState state = stateFor("Title:Rillmere\r\nversion:1.1");
    // Macro names are read in any case, and an unknown one leaves its bare name: "%odd%" becomes
    // "odd". Five "$" in a row are four empty fields, which still make a line.
    struct Case {
        const char* line;
        ShortcutLine expected;
    } cases[] = {
        {"workshortcut:$%appexe%$%app%$Start %Title%$ /s$", {"Rillmere.exe", "Rillmere", "Start Rillmere", " /s"}},
        {"startmenu:$%appexe%$Settings$Configure %Title%$ /c$",
         {"Rillmere.exe", "Settings", "Configure Rillmere", " /c"}},
        {"startmenu:$uninstall.exe$Uninstall %Title%$Uninstall %Title%$ /uninstall$",
         {"uninstall.exe", "Uninstall Rillmere", "Uninstall Rillmere", " /uninstall"}},
        {"startmenu:$%APPEXE%$%odd%$%TITLE%$$", {"Rillmere.exe", "odd", "Rillmere", ""}},
        {"startmenu:$$$$$", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        std::string_view line = c.line;
        // The key runs up to and including the colon, as the lookup expects it: "startmenu:" and
        // not "startmenu".
        std::string key(line.substr(0, line.find(':') + 1));
        auto lines = shortcutLines(line, key, state);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].target, c.expected.target) << c.line;
        EXPECT_EQ(lines[0].linkName, c.expected.linkName) << c.line;
        EXPECT_EQ(lines[0].description, c.expected.description) << c.line;
        EXPECT_EQ(lines[0].arguments, c.expected.arguments) << c.line;
    }
}

TEST(ShortcutLine, NeedsFourFieldOpenings) {
    const InstallState state = stateFor("Title:R\r\nversion:1");
    // Four "$" are enough, because the closing fifth is optional. With three, as in the next case,
    // the line is dropped and not filled up with empty fields.
    auto open = shortcutLines("startmenu:$a$b$c$d", "startmenu:", state);  // the fourth runs to the end
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].arguments, "d");
    EXPECT_TRUE(shortcutLines("startmenu:$a$b$c", "startmenu:", state).empty());
    EXPECT_TRUE(shortcutLines("startmenu:a b c", "startmenu:", state).empty());
    // A key inside another line's value starts a line there too.
    auto lines = shortcutLines("desktopicon:$x$y$see startmenu:$t$l$d$a$", "startmenu:", state);
    // The key in the middle of the desktopicon value is found, and its fields begin at the "$"
    // right after it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].target, "t");
    // A field longer than a path drops its line.
    EXPECT_TRUE(shortcutLines("startmenu:$" + std::string(300, 'x') + "$l$d$a$", "startmenu:", state).empty());
    // Keys before the same fields each make that line; keys after the last "$" make none.
    std::string many;
    // 300,000 keys of ten characters make 3,000,000 characters on either side of the fields. A
    // reading that searched the rest of the text afresh for each key would take far too long here.
    for (int i = 0; i < 300000; ++i) many += "startmenu:";
    auto repeated = shortcutLines(many + "$t$l$d$a$" + many, "startmenu:", state);
    ASSERT_EQ(repeated.size(), 300000u);
    EXPECT_EQ(repeated.back().linkName, "l");
    // Keys between the fields start their own lines from the next "$".
    auto nested = shortcutLines("startmenu:$t startmenu:$l$d$a$e$", "startmenu:", state);
    // Both keys read the same text from different points. The first takes "t startmenu:", "l", "d"
    // and "a"; the second starts one field later and takes "l", "d", "a" and "e".
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0].target, "t startmenu:");
    EXPECT_EQ(nested[1].target, "l");
    EXPECT_EQ(nested[1].arguments, "e");
}

TEST(ParamLookup, SubstringRulesAndValues) {
    // The "setscreensaver:" line first: the lookup of "screensaver:" lands inside it.
    InstallState swapped = stateFor("Title:T\r\nversion:1\r\nsetscreensaver:1\r\nscreensaver:0");
    // True although the product's own line says 0, since the first match, inside
    // "setscreensaver:1", supplies the value.
    EXPECT_TRUE(swapped.screensaver);
    EXPECT_TRUE(swapped.setScreensaver);

    // The value is everything between the key and the end of the line, spaces included; nothing is
    // trimmed.
    EXPECT_EQ(lookupKey("a\r\nversion: 1.0 \r\nb", "version:"), " 1.0 ");
    EXPECT_EQ(lookupKey("version:last", "version:"), "last");
    // Written with LF alone, the values still end with their lines.
    const InstallState lf = stateFor("Title:Rillmere\nversion:1.1\nscreensaver:1\n");
    EXPECT_EQ(lf.title, "Rillmere");
    EXPECT_EQ(lf.versionText, "1.1");
    EXPECT_EQ(titleProblem(lf), "");
    // Keys must match in case, unlike the macros in shortcut lines.
    EXPECT_FALSE(lookupKey("Version:1", "version:"));
    // The digits are strung together and other characters passed over: 2, 0 and 5 give 205.
    // Without a digit the number is 0.
    EXPECT_EQ(versionNumberOf("2.05b"), 205u);
    EXPECT_EQ(versionNumberOf("beta"), 0u);

    // The value must begin with "dx" in either case, so the leading space makes this no
    // requirement at all. The number may have more than one digit, as dx10 shows.
    EXPECT_EQ(stateFor("requirements: dx8").requiredDirectX, 0);
    EXPECT_EQ(stateFor("requirements:DX9").requiredDirectX, 9);
    EXPECT_EQ(stateFor("requirements:dx10\r\n").requiredDirectX, 10);
    EXPECT_EQ(stateFor("Title:T").requiredDirectX, 0);
    // A word is not a switch value: "yes" leaves the flag off.
    EXPECT_FALSE(stateFor("Title:T\r\nscreensaver:yes").screensaver);
}

TEST(ParamLookup, TitlesThatCannotNameAFolder) {
    // The accepted title comes first and shows that the refusals below are not given to every
    // title.
    EXPECT_EQ(titleProblem(stateFor("Title:Rillmere\r\nversion:1.1")), "");
    // Both kinds of separator, the parent folder, an empty title and a missing one. The last text
    // has a good title but no version, which is refused as well.
    for (const char* text : {"Title:a/b\r\nversion:1", "Title:..\r\nversion:1", "Title:a\\b\r\nversion:1",
                             "Title:\r\nversion:1", "version:1", "Title:x"}) {
        EXPECT_NE(titleProblem(stateFor(text)), "") << text;
    }
    // 64 characters are already too many for a title.
    EXPECT_NE(titleProblem(stateFor("Title:" + std::string(64, 'n') + "\r\nversion:1")), "");
}

TEST(CommandLine, ModeSwitchMustEndTheLine) {
    // Install is also the answer for whatever is not recognised, which is how "/PACK", a switch
    // followed by more text and a word without a slash end up there. The slash need not touch the
    // word: in "-x /y pack" an earlier slash and the ending "pack" suffice.
    struct Case {
        const char* line;
        InstallMode mode;
    } cases[] = {
        {"", InstallMode::Install},
        {"/install", InstallMode::Install},
        {"/INSTALL", InstallMode::Install},
        {"/PACK", InstallMode::Install},
        {"/pack", InstallMode::Pack},
        {"/packdat", InstallMode::PackDat},
        {"/uninstall", InstallMode::Uninstall},
        {"/uNINSTALL", InstallMode::Uninstall},
        {"/uninstallsecond", InstallMode::UninstallSecond},
        {"/uninstall now", InstallMode::Install},
        {"/pack ", InstallMode::Install},
        {"uninstall", InstallMode::Install},
        {"-x /y pack", InstallMode::Pack},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMode(c.line), c.mode) << '"' << c.line << '"';
}

TEST(CommandLine, ScriptOptionsAreTakenOutFirst) {
    // The folder "/srv/pack" ends like the mode switch "/pack". Left in the command line, it would
    // turn this installation into a build; parseMode must therefore see the line without the
    // option and its value.
    LaunchOptions o = parseLaunchOptions({"--unattended", "--target", "/srv/pack", "--no-start-menu"});
    EXPECT_TRUE(o.unattended);
    EXPECT_EQ(o.target, "/srv/pack");
    EXPECT_FALSE(o.startMenu);
    // A choice that no option mentions keeps its default, which is on.
    EXPECT_TRUE(o.desktopIcon);
    EXPECT_EQ(parseMode(o.commandLine), InstallMode::Install);

    // A mode switch is not a script option and has to stay in the command line for parseMode.
    o = parseLaunchOptions({"--unattended", "/uninstallsecond"});
    EXPECT_EQ(parseMode(o.commandLine), InstallMode::UninstallSecond);

    // Repeating the same action is no conflict, and the later folder replaces the earlier one.
    o = parseLaunchOptions({"--quiet", "--extract-only", "/srv/x", "--extract-only", "/srv/y"});
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.action, ScriptAction::ExtractOnly);
    EXPECT_EQ(o.extractFolder, "/srv/y");
    EXPECT_TRUE(o.windowless());
}

TEST(CommandLine, UnreadableLinesAreRefused) {
    // An empty folder counts as a missing one. Two different actions exclude each other, and so do
    // an action and a mode switch.
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--target"}, "--target needs a folder"},
        {{"--extract-only", ""}, "--extract-only needs a folder"},
        {{"--unattended", "--bogus-option"}, "unknown option --bogus-option"},
        {{"-"}, "unknown option -"},
        {{"--list", "--extract-only", "/x"}, "--extract-only cannot be combined with --list"},
        {{"--list", "/uninstall"}, "--list, --check and --extract-only work on the payload, not with a mode switch"},
    };
    // Position 0 means the error begins with the expected text; further words may follow it.
    for (const Case& c : cases) EXPECT_EQ(parseLaunchOptions(c.arguments).error.find(c.error), 0u) << c.error;
}

TEST(Requirements, MissingDriverGivesTheMessage) {
    // One library of the list that can be loaded is enough. libc.so.6 is found on a glibc system,
    // so it can play the driver that is present.
    EXPECT_FALSE(graphicsDriverPresent({"libtessaly-no-such-driver.so.1"}));
    EXPECT_TRUE(graphicsDriverPresent({"libtessaly-no-such-driver.so.1", "libc.so.6"}));
    // Compared in full, so the missing space after each comma is part of the expected text; the
    // number is the one passed in.
    EXPECT_EQ(directXMessage(9),
              "At least DirectX 9 is required to run this program,please install the latest DirectX,"
              "you can get it free from most download sites");
}
