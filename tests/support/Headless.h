// Runs a program as built on a machine without a display: no display named in its
// environment (the variables unset, or set but empty, which names nothing either), bounded by
// timeout(1), whose status 124 marks a program that would have run on.
#pragma once

#include <string>

namespace testsupport {

enum class NoDisplay { Unset, Empty };

struct HeadlessRun {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string output;
};

// `arguments` as a shell would split them; keeps stderr alone, or stdout alone.
HeadlessRun runWithoutDisplay(const std::string& program, const std::string& arguments, bool stderrOnly,
                              NoDisplay how = NoDisplay::Unset);

// Whether a run failed at once and said why in one line that names the display.
bool failedInOneLineForTheDisplay(const HeadlessRun& run);

}  // namespace testsupport
