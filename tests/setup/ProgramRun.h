// Runs a program to its end from an argument vector, with the test's environment, and keeps
// what it wrote to stdout and stderr.
#pragma once

#include <string>
#include <vector>

namespace setup_test {

// The shipped installer, payload and all, as a maker gets it; its bare program part; the pack tool.
inline const std::string kShippedSetup = TESSALY_BINARY_DIR "/dist/setup";
inline const std::string kBareSetup = TESSALY_BINARY_DIR "/assets/payload/stage/setup";
inline const std::string kPacktool = TESSALY_BINARY_DIR "/dist/packtool";

struct RunResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string output;
    std::string errors;  // stderr, when kept apart from output
};

enum class Streams { Together, Apart, Terminal };

// Together: stdout and stderr both in output. Apart: stderr in errors. Terminal: both go to a
// pseudo-terminal (isatty holds for them) whose text lands in output.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& workingFolder = "",
                     Streams streams = Streams::Together);

// Writes bytes as a program file at path that its owner may run (a copy of an installer, whole
// or damaged).
void writeProgram(const std::string& path, const std::string& bytes);

// Starts a program with its output discarded; the process id, or -1.
int startProgram(const std::vector<std::string>& argv);

}  // namespace setup_test
