/*
 * Checks threads, semaphores, the log file, error texts and play list splitting by their return
 * values and visible effects. The tests share no objects, so they can run in any order. What a
 * thread or the log has done is read back from the system or from disk.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "MusicTestSupport.h"
#include "music/core/Errors.h"
#include "music/core/LogFile.h"
#include "music/core/PlayList.h"
#include "music/core/Semaphore.h"
#include "music/core/Thread.h"

using namespace music;

namespace {

TEST(CoreTest, PriorityLevelsBecomeNiceValuesAndIdle) {
    struct Seen {
        int policy, nice;
    };
    // Each level gets a fresh thread, since without privilege a thread that has lowered itself may
    // not climb back.
    auto runAt = [](int level) {
        Seen seen{};
        Thread thread;
        thread.Create(
            [&] {
                Thread::SetCurrentPriority(level);
                seen.policy = sched_getscheduler(0);
                // On Linux the nice value belongs to a thread, so the thread's own id is needed
                // here.
                seen.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
            },
            "priority-test");
        // The thread writes into seen by reference, so it must have ended before the copy is
        // returned.
        thread.Join();
        return seen;
    };
    EXPECT_EQ(runAt(0).policy, SCHED_IDLE);
    const Seen lowest = runAt(1);
    EXPECT_EQ(lowest.policy, SCHED_OTHER);
    EXPECT_EQ(lowest.nice, 10);
    // Raising is allowed only with privilege; a refusal leaves the thread where it was.
    const Seen highest = runAt(5);
    EXPECT_EQ(highest.policy, SCHED_OTHER);
    EXPECT_TRUE(highest.nice == -10 || highest.nice == getpriority(PRIO_PROCESS, 0));
}

TEST(CoreTest, AClosedSemaphoreNeverBlocks) {
    Semaphore signal(0, 1);
    signal.Post();
    signal.Post();  // merged into one
    EXPECT_TRUE(signal.TimedWait(std::chrono::milliseconds(1)));
    EXPECT_FALSE(signal.TimedWait(std::chrono::milliseconds(1)));
    signal.Close();
    // Would hang here if closing did not release waiters, as the one post is already used up.
    signal.Wait();
    EXPECT_TRUE(signal.TimedWait(std::chrono::seconds(5)));
}

TEST(CoreTest, LogLinesByCategory) {
    const std::string path = musictest::TempPath("core.log");
    LogFile log(path);
    EXPECT_EQ(log.LogCategory(LogDecode, "closed %d\n", 1), 0u);
    ASSERT_TRUE(log.Open(1u << LogDecode));
    EXPECT_EQ(log.LogCategory(LogDecode, "Skipped %d bytes in advance frame.\n", 12), 0u);
    // A masked category returns its own bit and writes nothing.
    EXPECT_EQ(log.LogCategory(LogOutput, "masked\n"), 1u << LogOutput);
    log.LogError("Audio decode init failed.\n");
    EXPECT_EQ(musictest::ReadText(path),
              "Decode: Skipped 12 bytes in advance frame.\nError: Audio decode init failed.\n");
}

TEST(CoreTest, MessagesByCode) {
    EXPECT_STREQ(ErrorString(kError_Success), "The operation was successful");
    EXPECT_STREQ(ErrorString(kError_FormatNotSupported), "The requested format is not supported");
    EXPECT_STREQ(ErrorString(30), "Hey, you screwed up");
    EXPECT_STREQ(ErrorString(kError_LastError), "kError_LastError");
    EXPECT_EQ(ErrorString(72), nullptr);
    EXPECT_EQ(ErrorString(kError_NoSyncFound), nullptr);
}

TEST(CoreTest, PlayListsSplitAtTheEmptyEntry) {
    // The length must be given because of the inner zeros; 24 takes in the literal's own final
    // zero.
    EXPECT_EQ(SplitPlayList(std::string("a.mp3\0b c.mp3\0\0ignored\0", 24)),
              (std::vector<std::string>{"a.mp3", "b c.mp3"}));
    EXPECT_TRUE(SplitPlayList(std::string()).empty());
    EXPECT_TRUE(SplitPlayList(std::string(1, '\0')).empty());
    EXPECT_EQ(SplitPlayList("unterminated"), (std::vector<std::string>{"unterminated"}));
}

}  // namespace
