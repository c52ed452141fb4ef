#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "XServer.h"

extern char** environ;

namespace {

// Waits for the child to end, killing it when it outlives the wait. -1 when it had to be killed.
int waitForExit(pid_t pid, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

struct KeyCase {
    const char* mode;
    const char* key;
};

// The saver really runs on an X server with GLX, in its test window and full screen, and ends
// on a key typed into it.
TEST(SaverOnXvfb, EndsOnAKey) {
    saverhost_test::XServer server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    char pattern[] = "/tmp/saverhost-xvfb.XXXXXX";
    std::string folder = mkdtemp(pattern);
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string program = std::string(TESSALY_BINARY_DIR) + "/dist/rillmere";

    for (KeyCase c : {KeyCase{"/t", "Escape"}, KeyCase{"/s", "space"}}) {
        SCOPED_TRACE(c.mode);
        const char* argv[] = {program.c_str(), c.mode, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        bool shown = server.waitForWindow("Rillmere Screensaver", 60);
        EXPECT_TRUE(shown) << "the saver's window never appeared";
        // It is the key that ends it: the saver is still running with its window up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
        EXPECT_TRUE(shown && server.typeInto("Rillmere Screensaver", c.key));
        EXPECT_EQ(waitForExit(pid, 60), 0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
