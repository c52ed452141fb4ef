// The lines of the installer's texts (the parameter text, the install log), read the one way the
// installer and the uninstaller both read them: a line runs to its first CR or the end of the
// text; the next line starts after that CR and the LF that follows it. A text ending in CR LF
// has an empty last line.
#pragma once

#include <string_view>
#include <vector>

namespace setup {

std::vector<std::string_view> textLines(std::string_view text);

}  // namespace setup
