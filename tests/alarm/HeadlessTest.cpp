// The alarm clock as built on a machine without a display: it says so in one line and fails
// at once, rather than aborting inside the toolkit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Headless.h"

namespace {

TEST(Headless, TheAlarmClockFailsAtOnceInOneLine) {
    const std::string dawnbell = std::string(TESSALY_BINARY_DIR) + "/dist/dawnbell";
    for (const testsupport::NoDisplay how : {testsupport::NoDisplay::Unset, testsupport::NoDisplay::Empty}) {
        const testsupport::HeadlessRun run = testsupport::runWithoutDisplay(dawnbell, "", true, how);
        EXPECT_TRUE(testsupport::failedInOneLineForTheDisplay(run)) << run.status << ": " << run.output;
    }
}

}  // namespace
