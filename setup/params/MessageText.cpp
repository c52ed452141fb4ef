/*
 * Builds message texts from a long value, a failed call's errno or a list of problems.
 */
#include "setup/params/MessageText.h"

#include <cerrno>
#include <cstring>

namespace setup {

std::string shortened(std::string_view text) {
    if (text.size() <= kQuotedLength) return std::string(text);
    // If a two-byte character fills bytes 79 and 80, text[80] is a continuation byte, so cut steps
    // back to 79.
    size_t cut = kQuotedLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string systemProblem(std::string_view what, std::string_view path) {
    // Read first, since building the message may itself change errno.
    const std::string reason = std::strerror(errno);
    return std::string("cannot ").append(what).append(" ").append(path).append(": ").append(reason);
}

std::string firstProblem(std::string_view problems) {
    const size_t end = problems.find('\n');
    if (end == std::string_view::npos) return std::string(problems);
    size_t more = 0;
    for (size_t at = end; at != std::string_view::npos; at = problems.find('\n', at + 1)) ++more;
    return std::string(problems.substr(0, end)) + " (and " + std::to_string(more) + " more)";
}

}  // namespace setup
