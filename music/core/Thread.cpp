#include "music/core/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace music {

bool Thread::Create(std::function<void()> body, const char* name) {
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    // Only a name: a refusal changes nothing else.
    pthread_setname_np(thread_.native_handle(), name);
    return true;
}

void Thread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Thread::SetCurrentPriority(int level) {
    if (level < 0 || level >= kLevels) level = kNormal;
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    sched_param param{};
    if (level == 0) {
        sched_setscheduler(tid, SCHED_IDLE, &param);
        return;
    }
    // Leave SCHED_IDLE first when a thread is raised again; both calls may be refused
    // without privilege, and a refusal leaves the thread as it was.
    sched_setscheduler(tid, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNiceValue[level]);
}

}  // namespace music
