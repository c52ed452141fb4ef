// The alarm clock as built, ended from outside the way a logout or Ctrl+C ends it: it writes
// its settings as a confirmed exit does and exits cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ProfileHome.h"
#include "alarm/core/SettingsStore.h"
#include "tests/support/Processes.h"

namespace {

using dawnbell::SettingsStore;

// Starts the program without a screen and without a sound card.
pid_t startDawnbell() {
    const std::string program = std::string(TESSALY_BINARY_DIR) + "/dist/dawnbell";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("TESSALY_AUDIO_SINK", "fakesink sync=true", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Re-arming the stored alarm at start-up writes the minute it is due: the program is up.
bool waitUntilArmed(const SettingsStore& store, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (store.ReadSetting("AlarmAt").empty()) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != 0 || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ProgramEnd, ASignalFromTheSessionWritesTheSettingsAsAnExitDoes) {
    for (int signal : {SIGTERM, SIGINT}) {
        testsupport::TempFolder home{alarmtest::kProfileHome};
        SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
        const std::string song = home.write("wake.mp3", "not really a song");
        store.WriteSetting("RunBefore", "1");
        store.WriteSetting("AlarmHour", "7");
        store.WriteSetting("AlarmMinute", "0");
        store.WriteSetting("Volume", "2");
        store.WriteSetting("SnoozeLength", "9");
        store.WriteSetting("SongPath", song);
        store.WriteSetting("AlarmArmed", "1");

        pid_t pid = startDawnbell();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitUntilArmed(store, pid)) << signal;
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_EQ(testsupport::waitForExit(pid, 20), 0) << signal;

        EXPECT_EQ(store.ReadSetting("Volume"), "2") << signal;
        EXPECT_EQ(store.ReadSetting("SnoozeLength"), "9");
        EXPECT_EQ(store.ReadSetting("SongPath"), song);
        EXPECT_EQ(store.ReadSetting("RingMinutes"), "10");  // the first-run ring time, now kept
        EXPECT_EQ(store.ReadSetting("AlarmArmed"), "1");
    }
}

}  // namespace
