// Small text helpers for the line-based files the suite reads (profiles, play lists):
// blanks around a field, and names that compare without case (ASCII letters only).
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Without leading spaces and tabs, and without trailing spaces, tabs and a carriage return.
inline std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte by byte, whatever the locale and through zero bytes.
inline bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

inline bool startsWithNoCase(std::string_view s, std::string_view start) {
    return s.size() >= start.size() && equalNoCase(s.substr(0, start.size()), start);
}

inline bool endsWithNoCase(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && equalNoCase(s.substr(s.size() - end.size()), end);
}

}  // namespace platform
