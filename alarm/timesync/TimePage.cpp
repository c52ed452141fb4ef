/*
 * Finds the time of day by its surroundings, then reads it strictly from left to right. The
 * helpers shorten the view they are given as they consume it, so each step starts where the last
 * one stopped, and text left at the end makes the whole time invalid.
 */
#include "alarm/timesync/TimePage.h"

namespace dawnbell {
namespace {

std::string_view withoutSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Exactly `count` (or, with atMost, one to `count`) decimal digits at the front, consumed.
bool takeDigits(std::string_view& text, std::size_t count, bool atMost, int& value) {
    std::size_t digits = 0;
    value = 0;
    while (digits < text.size() && digits < count && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    // Digits are consumed even when the result is false, so a caller must give up rather than try
    // the same text another way.
    text.remove_prefix(digits);
    return atMost ? digits > 0 : digits == count;
}

// ":" and a two-digit field of at most `limit`.
bool takeClockField(std::string_view& text, int limit, int& value) {
    if (text.empty() || text.front() != ':') return false;
    text.remove_prefix(1);
    return takeDigits(text, 2, false, value) && value <= limit;
}

}  // namespace

bool readTimeOfDay(std::string_view text, int& seconds) {
    int hours = 0, minutes = 0, secs = 0;
    if (!takeDigits(text, 2, true, hours) || hours > 23 || !takeClockField(text, 59, minutes)) return false;
    if (!text.empty() && !takeClockField(text, 59, secs)) return false;
    if (!text.empty()) return false;
    // Written only on success: "14:05:09" gives 50400 + 300 + 9 = 50709, while "14:5" fails for
    // its one-digit minutes and leaves seconds alone.
    seconds = hours * 3600 + minutes * 60 + secs;
    return true;
}

bool readUtcTimeOfDay(std::string_view page, int& utcSeconds) {
    const std::size_t utc = page.find("UTC");
    if (utc == std::string_view::npos) return false;
    const std::string_view before = page.substr(0, utc);
    const std::size_t comma = before.rfind(',');
    if (comma == std::string_view::npos) return false;
    return readTimeOfDay(withoutSpaces(before.substr(comma + 1)), utcSeconds);
}

}  // namespace dawnbell
