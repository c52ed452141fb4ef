/*
 * Sets the system clock through one of two backends, chosen once per process: the timedatectl
 * program when an executable copy is found, otherwise a direct clock_settime call. Both backends
 * first refuse an instant before the epoch, then hand it to their helper. Each failing path fills
 * the caller's reason, while success leaves it untouched.
 */
#include "platform/clock/SystemClock.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kMaxReasonBytes = 1024;

// timedatectl from the usual system folders only: a PATH the user's session set cannot
// swap in another program for a clock change.
std::string findTimedatectl() {
    for (const char* path : {"/usr/bin/timedatectl", "/bin/timedatectl"})
        if (::access(path, X_OK) == 0) return path;
    return {};
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// Runs timedatectl set-time "YYYY-MM-DD HH:MM:SS UTC"; its error output becomes the reason.
// Written in UTC, the instant stays one instant in the hour that repeats when daylight time
// ends, where a local time names two.
bool setWithTimedatectl(const std::string& program, std::time_t target, std::string& reason) {
    // A target of 86400 becomes "1970-01-02 00:00:00 UTC", 23 characters that reach the program as
    // one argument despite the spaces, since no shell splits them.
    std::tm utc{};
    char stamp[32];
    if (!gmtime_r(&target, &utc) || std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0) {
        reason = "The new time could not be formed.";
        return false;
    }
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends close on exec but the duplicate made here does not, so the child's error
    // output still reaches the pipe.
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("set-time"), stamp, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    if (spawned != 0) {
        ::close(errorPipe[0]);
        // posix_spawn returns its error number rather than setting errno.
        reason = std::strerror(spawned);
        return false;
    }
    std::string output;
    char chunk[256];
    ssize_t n;
    // Reading goes on past the cap, dropping the rest, so that a talkative child never blocks on a
    // full pipe. End of file can come only because the parent has closed its own write end above.
    while ((n = ::read(errorPipe[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && output.size() < kMaxReasonBytes) output.append(chunk, static_cast<std::size_t>(n));
    ::close(errorPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // The last chunk may have carried the text past the cap: 1000 bytes plus a chunk of 256 gives
    // 1256, cut here to 1024.
    reason = trimmed(output.substr(0, kMaxReasonBytes));
    if (reason.empty()) reason = "timedatectl refused the change.";
    return false;
}

bool setWithClockSettime(std::time_t target, std::string& reason) {
    const timespec when{target, 0};
    if (::clock_settime(CLOCK_REALTIME, &when) == 0) return true;
    reason = errno == EPERM ? "You do not have the right to change the system clock." : std::strerror(errno);
    return false;
}

// Zero, the epoch itself, passes; -1, which mktime returns on failure, is refused.
bool validInstant(std::time_t instant, std::string& reason) {
    if (instant >= 0) return true;
    reason = "The new time is out of range.";
    return false;
}

class TimedatectlClock final : public SystemClock {
public:
    explicit TimedatectlClock(std::string program) : program_(std::move(program)) {}

    bool setTime(std::time_t instant, std::string& reason) override {
        return validInstant(instant, reason) && setWithTimedatectl(program_, instant, reason);
    }

private:
    std::string program_;
};

class SettimeClock final : public SystemClock {
public:
    bool setTime(std::time_t instant, std::string& reason) override {
        return validInstant(instant, reason) && setWithClockSettime(instant, reason);
    }
};

}  // namespace

SystemClock& systemClock() {
    // Initialised on the first call, and only once even when several threads call; a timedatectl
    // installed later goes unnoticed until the next run.
    static const std::unique_ptr<SystemClock> clock = []() -> std::unique_ptr<SystemClock> {
        std::string program = findTimedatectl();
        if (program.empty()) return std::make_unique<SettimeClock>();
        return timedatectlClock(std::move(program));
    }();
    return *clock;
}

std::unique_ptr<SystemClock> timedatectlClock(std::string program) {
    return std::make_unique<TimedatectlClock>(std::move(program));
}

}  // namespace platform
