/*
 * Builds one shell command out of env, timeout and a redirect, reads its output through popen into
 * a HeadlessRun, and judges such a run for a one-line complaint about the display.
 */
#include "tests/support/Headless.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testsupport {

namespace {

// Every variable through which a toolkit could find a display, or a stand-in for one.
constexpr const char* kUnset =
    "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QT_QPA_PLATFORM -u XSCREENSAVER_WINDOW";
constexpr const char* kEmpty = "-u XSCREENSAVER_WINDOW DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= QT_QPA_PLATFORM=";

}  // namespace

HeadlessRun runWithoutDisplay(const std::string& program, const std::string& arguments, bool stderrOnly,
                              NoDisplay how) {
    // The order matters: stderr is pointed at the pipe first, then stdout goes to /dev/null.
    // Swapped, both would be discarded.
    const std::string redirect = stderrOnly ? " 2>&1 >/dev/null" : " 2>/dev/null";
    const std::string command = std::string("env ") + (how == NoDisplay::Unset ? kUnset : kEmpty) + " timeout 20 '" +
                                program + "' " + arguments + redirect;
    HeadlessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool failedInOneLineForTheDisplay(const HeadlessRun& run) {
    // The first newline must be the last character: "no display\n" has it at index 10 with size
    // 11.
    return run.status == 1 && run.output.find("display") != std::string::npos &&
           run.output.find('\n') == run.output.size() - 1;
}

}  // namespace testsupport
