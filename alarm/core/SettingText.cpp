/*
 * Turns stored setting texts into numbers, truth values and multi-line text. The strict readings
 * rest on leadingNumber, which eats the front of the text it is given, so they can tell a whole
 * number from one with leftovers; lenientNumber has its own digit loop and stops at a decimal
 * point. splitLines undoes joinLines.
 */
#include "alarm/core/SettingText.h"
#include "platform/text/Blanks.h"

#include <cmath>
#include <limits>

namespace dawnbell {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads [sign] digits [. digits] from the front of s; false when no digit was read.
bool leadingNumber(std::string_view& s, double& value) {
    double sign = 1;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        if (s.front() == '-') sign = -1;
        s.remove_prefix(1);
    }
    // Set by digits on either side of the point, so "5." and ".5" are numbers while "-" and "."
    // are not.
    bool any = false;
    double whole = 0;
    while (!s.empty() && isDigit(s.front())) {
        whole = whole * 10 + (s.front() - '0');
        if (whole > 1e12) whole = 1e12;  // far past any range we accept
        s.remove_prefix(1);
        any = true;
    }
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        double scale = 0.1;
        while (!s.empty() && isDigit(s.front())) {
            whole += (s.front() - '0') * scale;
            scale /= 10;
            s.remove_prefix(1);
            any = true;
        }
    }
    value = sign * whole;
    return any;
}

// The bounds are applied first because converting a double outside the 16-bit range is undefined.
int16_t saturate(double value) {
    constexpr double lo = std::numeric_limits<int16_t>::min();
    constexpr double hi = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(value < lo ? lo : value > hi ? hi : value);
}

}  // namespace

int16_t lenientNumber(std::string_view text) {
    text = platform::trimBlanks(text);
    double sign = 1;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-') sign = -1;
        text.remove_prefix(1);
    }
    double value = 0;
    while (!text.empty() && isDigit(text.front())) {
        value = value * 10 + (text.front() - '0');
        // The cap lies far past the 16-bit range, so a long row of digits still saturates: "99999"
        // gives 32767.
        if (value > 1e6) value = 1e6;
        text.remove_prefix(1);
    }
    return saturate(sign * value);
}

double lenientDecimal(std::string_view text) {
    text = platform::trimBlanks(text);
    double value = 0;
    return leadingNumber(text, value) ? value : 0;
}

std::optional<double> strictNumber(std::string_view text) {
    text = platform::trimBlanks(text);
    double value = 0;
    // Text left over after the number refuses it: "7 x" is nullopt, where lenientNumber gives 7.
    if (!leadingNumber(text, value) || !text.empty()) return std::nullopt;
    // 2.5 gives 2 and 3.5 gives 4 in the default rounding mode.
    return std::nearbyint(value);
}

std::optional<int16_t> strictInteger(std::string_view text) {
    std::optional<double> value = strictNumber(text);
    // Checked after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and is refused.
    if (!value || *value < std::numeric_limits<int16_t>::min() || *value > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(*value);
}

std::string joinLines(std::string_view text) {
    std::string stored;
    // Backslashes are doubled so that a typed backslash followed by n does not come back as a line
    // break.
    for (char c : text) {
        if (c == '\\')
            stored += "\\\\";
        else if (c == '\n')
            stored += "\\n";
        else if (c == '\r')
            stored += "\\r";
        else
            stored += c;
    }
    return stored;
}

std::string splitLines(std::string_view stored) {
    std::string text;
    for (size_t i = 0; i < stored.size(); ++i) {
        char c = stored[i];
        // A lone backslash at the end has nothing to escape and stays as it is.
        if (c != '\\' || i + 1 == stored.size()) {
            text += c;
            continue;
        }
        char next = stored[++i];
        text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return text;
}

std::optional<bool> strictBoolean(std::string_view text) {
    std::string_view word = platform::trimBlanks(text);
    if (platform::equalNoCase(word, "true")) return true;
    if (platform::equalNoCase(word, "false")) return false;
    double value = 0;
    if (!leadingNumber(word, value) || !word.empty()) return std::nullopt;
    return value != 0;
}

}  // namespace dawnbell
