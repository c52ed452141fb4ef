// File-name matching as the system's folder search does it: "*" stands for any run of
// characters, "?" for one, letters match without case.
#pragma once

#include <string_view>

namespace source {

bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace source
