/*
 * Splits a text into views of it, so the text must outlive the lines.
 */
#include "setup/params/TextLines.h"

namespace setup {

std::vector<std::string_view> textLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // With <=, "a\r\n" reaches start 3, its size, and yields the empty last line.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = text.find('\r', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return lines;
}

}  // namespace setup
