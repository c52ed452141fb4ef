// The timedatectl backend, run against a stand-in program: the real clock is never touched.
#include "platform/clock/SystemClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "tests/support/TempFolder.h"

namespace {

// A folder under the build tree: /tmp may be mounted noexec.
class StandIn : public ::testing::Test {
protected:
    // A program that notes its arguments, prints `error` and exits with `status`.
    std::string program(const std::string& error, int status) {
        const std::string path = dir_ / "timedatectl";
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                            << (error.empty() ? "" : "echo '" + error + "' >&2\n") << "exit " << status << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string arguments() const {
        std::ifstream in(dir_ / "timedatectl.args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    testsupport::TempFolder dir_{testsupport::Redirect::None, TESSALY_BINARY_DIR};
};

TEST_F(StandIn, SetsTheInstantInUtc) {
    std::string reason;
    // 2026-10-25 00:30:05 UTC: 02:30:05 in Berlin, the first of the two that night.
    EXPECT_TRUE(platform::timedatectlClock(program("", 0))->setTime(1792888205, reason));
    EXPECT_EQ(arguments(), "set-time\n2026-10-25 00:30:05 UTC\n");
}

TEST_F(StandIn, RefusalComesBackWithItsReason) {
    std::string reason;
    const auto clock = platform::timedatectlClock(program("Failed to set time: Access denied", 1));
    EXPECT_FALSE(clock->setTime(1792888205, reason));
    EXPECT_EQ(reason, "Failed to set time: Access denied");

    const auto silent = platform::timedatectlClock(program("", 1));
    EXPECT_FALSE(silent->setTime(1792888205, reason));
    EXPECT_EQ(reason, "timedatectl refused the change.");

    EXPECT_FALSE(platform::timedatectlClock("/nonexistent/timedatectl")->setTime(0, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(clock->setTime(-1, reason));
    EXPECT_EQ(reason, "The new time is out of range.");
}

}  // namespace
