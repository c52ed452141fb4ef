// Small text helpers for the line-based files the suite reads (profiles, play lists):
// blanks around a field, and names that compare without case (ASCII letters only).
#pragma once

#include <string_view>
#include <strings.h>

namespace platform {

// Without leading spaces and tabs, and without trailing spaces, tabs and a carriage return.
inline std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

inline bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

inline bool startsWithNoCase(std::string_view s, std::string_view start) {
    return s.size() >= start.size() && equalNoCase(s.substr(0, start.size()), start);
}

inline bool endsWithNoCase(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && equalNoCase(s.substr(s.size() - end.size()), end);
}

}  // namespace platform
