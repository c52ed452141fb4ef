// An unattended installation's progress for a person watching a terminal: one line on stderr,
// rewritten in place as the percentage grows, ended when the job is done. Nothing at all when
// stderr is not a terminal (a log file or a pipe gets errors only).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace setup {

// A progress function for the install worker (fractions; 1.0 all written, 1.1 finished), or an
// empty one when stream is not a terminal.
std::function<void(float)> terminalProgress(const std::string& what, std::FILE* stream);

}  // namespace setup
