// The program as built on a machine without a display: every mode that needs one says so
// in one line and fails at once; the usage needs none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/Headless.h"

namespace {

using testsupport::NoDisplay;

// The tests start the built program itself, so it has to exist in the build directory before they
// run.
const std::string kRillmere = std::string(TESSALY_BINARY_DIR) + "/dist/rillmere";

TEST(Headless, ModesThatNeedADisplayFailAtOnceInOneLine) {
    // A display variable that is set but empty must count as no display, just like one that is not
    // set. The two states and seven argument lists make 14 runs.
    for (const NoDisplay how : {NoDisplay::Unset, NoDisplay::Empty})
        for (const char* args : {"", "/c", "/s", "/t", "/p 1234", "--root", "--bogus"}) {
            SCOPED_TRACE(std::string(how == NoDisplay::Unset ? "unset " : "empty ") + args);
            const testsupport::HeadlessRun run = testsupport::runWithoutDisplay(kRillmere, args, true, how);
            EXPECT_TRUE(testsupport::failedInOneLineForTheDisplay(run)) << run.status << ": " << run.output;
        }
}

TEST(Headless, HelpPrintsTheSaversOwnUsage) {
    // The inner quotes around /? keep a shell from expanding the question mark as a file name
    // pattern.
    for (const char* args : {"-h", "--help", "-help", "/help", "/HELP", "'/?'"}) {
        SCOPED_TRACE(args);
        const testsupport::HeadlessRun run = testsupport::runWithoutDisplay(kRillmere, args, false);
        EXPECT_EQ(run.status, 0);
        for (const char* word : {"/p", "/t", "/s", "-root", "-window-id", "--snapshot"})
            EXPECT_NE(run.output.find(word), std::string::npos) << word;
        // The saver's switches alone do not prove the right text, so words from a different usage
        // must be absent as well.
        EXPECT_EQ(run.output.find("MP3"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Tessaly version"), std::string::npos) << run.output;
    }
}

TEST(Headless, ABadFrameRateIsToldInOneLineAtOnce) {
    for (const char* args : {"/s --fps 0", "/t --fps fast", "/p 1234 --fps 999", "/s --fps"}) {
        SCOPED_TRACE(args);
        const testsupport::HeadlessRun run = testsupport::runWithoutDisplay(kRillmere, args, true);
        // The message has to name --fps although no display is there either, so the rate is
        // checked before a display is asked for. Status 2 marks the bad argument.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find("--fps"), std::string::npos) << run.output;
        // Exactly one newline means one line of output that is also terminated.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
}

}  // namespace
