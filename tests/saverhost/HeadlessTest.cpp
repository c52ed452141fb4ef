// The program as built on a machine without a display: every mode that needs one says so
// in one line and fails at once; the usage needs none.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// No display named: the variables unset, or set but empty (which names nothing either).
constexpr const char* kUnset = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XSCREENSAVER_WINDOW";
constexpr const char* kEmpty = "-u XSCREENSAVER_WINDOW DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=";

// Runs build/dist/rillmere with no display in its environment (bounded by timeout(1), whose
// status 124 marks a program that would have run on), capturing stdout or stderr.
Outcome rillmereHeadless(const std::string& args, bool stderrOnly, const char* environment = kUnset) {
    const std::string program = std::string(TESSALY_BINARY_DIR) + "/dist/rillmere";
    const std::string redirect = stderrOnly ? " 2>&1 >/dev/null" : " 2>/dev/null";
    const std::string command = std::string("env ") + environment + " timeout 20 '" + program + "' " + args + redirect;
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Headless, ModesThatNeedADisplayFailAtOnceInOneLine) {
    for (const char* environment : {kUnset, kEmpty})
        for (const char* args : {"/s", "/t", "/p 1234", "--root", "--bogus"}) {
            SCOPED_TRACE(std::string(environment) + " " + args);
            const Outcome run = rillmereHeadless(args, true, environment);
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.status, 124) << "still running when stopped";
            EXPECT_NE(run.output.find("display"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        }
}

TEST(Headless, HelpPrintsTheSaversOwnUsage) {
    for (const char* args : {"-h", "--help"}) {
        SCOPED_TRACE(args);
        const Outcome run = rillmereHeadless(args, false);
        EXPECT_EQ(run.status, 0);
        for (const char* word : {"/p", "/t", "/s", "-root", "-window-id", "--snapshot"})
            EXPECT_NE(run.output.find(word), std::string::npos) << word;
        EXPECT_EQ(run.output.find("MP3"), std::string::npos) << run.output;
    }
}

}  // namespace
