/*
 * Carries a signal out of its handler and into the Qt event loop through a pipe. onSignal writes
 * to wakePipe[1], the notifier sees wakePipe[0] become readable, and only then does the caller's
 * handler run, free to use ordinary code.
 */
#include "platform/session/TerminationWatch.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

namespace platform {
namespace {

int wakePipe[2] = {-1, -1};

void onSignal(int) {
    char byte = 1;
    ssize_t ignored = ::write(wakePipe[1], &byte, 1);  // async-signal-safe; a full pipe already wakes us
    (void)ignored;
}

}  // namespace

bool watchTermination(QObject* context, std::function<void()> handler) {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char drained[64];
        // Empties the pipe, which ends the loop because reads don't block; signals that arrived
        // together therefore give one handler call.
        while (::read(wakePipe[0], drained, sizeof drained) > 0) {}
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        if (::sigaction(signal, &action, nullptr) != 0) return false;
    return true;
}

}  // namespace platform
