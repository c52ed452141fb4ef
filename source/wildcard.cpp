/*
 * Matches a whole name against a pattern in one loop that, on a mismatch, backs up only to the
 * latest star.
 */
#include "source/wildcard.h"

#include <cctype>

namespace source {

static bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    // Greedy scan remembering the last "*": linear for the usual "*.ext" patterns.
    size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && sameLetter(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // The star takes one more character and the rest is retried: "*.mp3" on "a.b.mp3"
            // fails at "b" after the first dot, then matches from the second.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace source
