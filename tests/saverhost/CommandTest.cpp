/*
 * Runs parseSaverCommand over tables of argument lists and compares the returned command with the
 * expected one, field by field. The first table covers the mode and the window handle, which can
 * come from the arguments or from the environment string passed beside them. The second covers the
 * frame rate switch, which may stand before or after the others. A rejected argument shows as
 * non-empty error text while the mode is still filled in, so rows that expect an error state a
 * mode too.
 */
#include <gtest/gtest.h>

#include "screensaver/host/SaverCommand.h"

using namespace screensaver;

namespace {

// One row of the first table. A null environment stands for a variable that is not set, and window
// counts only where hasWindow is true.
struct CommandCase {
    std::vector<std::string> args;
    const char* environment;
    SaverMode mode;
    bool hasWindow;
    uint64_t window;
    bool error;
};

TEST(SaverCommand, ModesAndWindowHandles) {
    // An unknown switch such as /x means full screen, while no switch at all or a bare slash means
    // configuration. A handle may be decimal or hexadecimal: "0x2a" is 2 * 16 + 10 = 42. A handle
    // in the arguments wins over the environment, so "77" beside "5" gives 77. An unreadable
    // environment string is ignored without an error, but an unreadable or absent value after the
    // window switch is an error.
    const std::vector<CommandCase> cases = {
        {{}, nullptr, SaverMode::Configuration, false, 0, false},
        {{"/c"}, nullptr, SaverMode::Configuration, false, 0, false},
        {{"/c:123"}, nullptr, SaverMode::Configuration, true, 123, false},
        {{"/p", "1234"}, nullptr, SaverMode::Preview, true, 1234, false},
        {{"/P1234"}, nullptr, SaverMode::Preview, true, 1234, false},
        {{"-S"}, nullptr, SaverMode::FullScreen, false, 0, false},
        {{"/s"}, nullptr, SaverMode::FullScreen, false, 0, false},
        {{"/x"}, nullptr, SaverMode::FullScreen, false, 0, false},
        {{"/t"}, nullptr, SaverMode::Test, false, 0, false},
        {{"-a", "99"}, nullptr, SaverMode::PasswordChange, true, 99, false},
        // Only the first switch counts; anything before it is skipped.
        {{"picture", "/t", "/s"}, nullptr, SaverMode::Test, false, 0, false},
        {{"word"}, nullptr, SaverMode::Configuration, false, 0, false},
        {{"/"}, nullptr, SaverMode::Configuration, false, 0, false},
        {{"-root"}, nullptr, SaverMode::Embedded, false, 0, false},
        {{"--root"}, "0x2a", SaverMode::Embedded, true, 42, false},
        {{"-root"}, "nonsense", SaverMode::Embedded, false, 0, false},
        {{"-window-id", "0x1c00003"}, nullptr, SaverMode::Embedded, true, 0x1c00003, false},
        {{"--window-id", "77"}, "5", SaverMode::Embedded, true, 77, false},
        {{"--window-id=88"}, nullptr, SaverMode::Embedded, true, 88, false},
        {{"--window-id"}, nullptr, SaverMode::Embedded, false, 0, true},
        {{"-window-id", "abc"}, nullptr, SaverMode::Embedded, false, 0, true},
    };
    for (const CommandCase& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        SaverCommand command = parseSaverCommand(c.args, c.environment);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.hasWindow, c.hasWindow);
        if (c.hasWindow) {
            EXPECT_EQ(command.window, c.window);
        }
        // Only the presence of an error text is compared, so its wording can change without
        // touching the table.
        EXPECT_EQ(!command.error.empty(), c.error);
    }
}

TEST(SaverCommand, AFrameRateSwitchAnywhereSetsTheRateAndIsNoWindowHandle) {
    // The accepted rates reach up to 240, while 0 and 241 are refused. A refused rate leaves
    // frameRate at 0, the same value as when no switch is given, so only the error text tells the
    // two apart. In the "-root -fps 20" row the 20 must not be taken for the handle that may
    // follow -root.
    const struct {
        std::vector<std::string> args;
        SaverMode mode;
        bool hasWindow;
        int frameRate;
        bool error;
    } cases[] = {
        {{"/s", "--fps", "30"}, SaverMode::FullScreen, false, 30, false},
        {{"--fps", "20", "/t"}, SaverMode::Test, false, 20, false},
        {{"-root", "-fps", "20"}, SaverMode::Embedded, false, 20, false},
        {{"--fps=60", "--window-id", "77"}, SaverMode::Embedded, true, 60, false},
        {{"/p", "1234", "--fps", "240"}, SaverMode::Preview, true, 240, false},
        {{"/s"}, SaverMode::FullScreen, false, 0, false},
        {{"/s", "--fps", "0"}, SaverMode::FullScreen, false, 0, true},
        {{"/s", "--fps", "241"}, SaverMode::FullScreen, false, 0, true},
        {{"/s", "--fps", "30x"}, SaverMode::FullScreen, false, 0, true},
        {{"-root", "--fps"}, SaverMode::Embedded, false, 0, true},
        {{"/s", "--fps="}, SaverMode::FullScreen, false, 0, true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // The environment is null here, so a handle in the result can only have come from the
        // arguments.
        SaverCommand command = parseSaverCommand(c.args, nullptr);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.hasWindow, c.hasWindow);
        EXPECT_EQ(command.frameRate, c.frameRate);
        EXPECT_EQ(!command.error.empty(), c.error) << command.error;
    }
}

}  // namespace
