// Outside values quoted in messages: a title or a name from a payload may be megabytes long,
// and a message repeats only its start.
#pragma once

#include <string>
#include <string_view>

namespace setup {

inline constexpr size_t kQuotedLength = 80;

// The text itself when short, else its first kQuotedLength bytes (never half a UTF-8
// character) followed by "..." and the whole length.
std::string shortened(std::string_view text);

}  // namespace setup
