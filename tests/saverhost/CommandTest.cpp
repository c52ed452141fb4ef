/*
 * Runs parseSaverCommand over a table of argument lists, each with an optional environment value,
 * and compares the mode, the window handle and whether an error text was set.
 */
#include <gtest/gtest.h>

#include "screensaver/host/SaverCommand.h"

using namespace screensaver;

namespace {

// A null environment means that no value is set. The window number is compared only where
// hasWindow is true.
struct CommandCase {
    std::vector<std::string> args;
    const char* environment;
    SaverMode mode;
    bool hasWindow;
    uint64_t window;
    bool error;
};

TEST(SaverCommand, ModesAndWindowHandles) {
    // Letters match in either case, and a handle may be the next word, follow a colon or be joined
    // on. An unknown switch such as /x means full screen, while no switch or a bare slash means
    // configuration. Numbers may be hexadecimal: 0x2a is 42. With -root a bad environment value is
    // ignored without error, but -window-id needs a valid number of its own, and that number wins
    // over the environment.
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
        EXPECT_EQ(!command.error.empty(), c.error);
    }
}

}  // namespace
