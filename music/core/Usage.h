// The engine's usage text, printed for "-help" and for "-ui" without a name.
#pragma once

namespace music {

void PrintUsage(const char* program);

}  // namespace music
