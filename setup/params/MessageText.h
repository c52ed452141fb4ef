// Texts of messages: outside values quoted (a title or a name from a payload may be megabytes
// long, and a message repeats only its start), and a failed call told with its path and the
// system's reason.
#pragma once

#include <string>
#include <string_view>

namespace setup {

inline constexpr size_t kQuotedLength = 80;

// The text itself when short, else its first kQuotedLength bytes (never half a UTF-8
// character) followed by "..." and the whole length.
std::string shortened(std::string_view text);

// "cannot " + what + " " + path + ": " + the system's text for errno (read at the call).
std::string systemProblem(std::string_view what, std::string_view path);

// The first of several problems, one a line, with how many more there were: one cause
// (a full disk) fails every later file alike, and is told once.
std::string firstProblem(std::string_view problems);

}  // namespace setup
