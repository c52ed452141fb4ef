// The timedatectl backend, run against a stand-in program: the real clock is never touched.
#include "platform/clock/SystemClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A folder under the build tree: /tmp may be mounted noexec.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::string(TESSALY_BINARY_DIR) + "/clocktest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A program that notes its arguments, prints `error` and exits with `status`.
    std::string program(const std::string& error, int status)
    {
        const std::string path = (dir_ / "timedatectl").string();
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                            << (error.empty() ? "" : "echo '" + error + "' >&2\n") << "exit " << status << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string arguments() const
    {
        std::ifstream in(dir_ / "timedatectl.args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path dir_;
};

std::string todayAt(const char* time)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return std::string(date) + " " + time;
}

TEST_F(StandIn, SetsTodayAtTheTimeOfDay)
{
    std::string reason;
    EXPECT_TRUE(platform::timedatectlClock(program("", 0))->setTimeOfDay(7 * 3600 + 5, reason));
    EXPECT_EQ(arguments(), "set-time\n" + todayAt("07:00:05") + "\n");
}

TEST_F(StandIn, RefusalComesBackWithItsReason)
{
    std::string reason;
    const auto clock = platform::timedatectlClock(program("Failed to set time: Access denied", 1));
    EXPECT_FALSE(clock->setTimeOfDay(12 * 3600, reason));
    EXPECT_EQ(reason, "Failed to set time: Access denied");

    const auto silent = platform::timedatectlClock(program("", 1));
    EXPECT_FALSE(silent->setTimeOfDay(12 * 3600, reason));
    EXPECT_EQ(reason, "timedatectl refused the change.");

    EXPECT_FALSE(platform::timedatectlClock("/nonexistent/timedatectl")->setTimeOfDay(0, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(clock->setTimeOfDay(24 * 3600, reason));
    EXPECT_EQ(reason, "The time of day is out of range.");
}

} // namespace
