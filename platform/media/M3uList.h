// Play-list files (".m3u", ".m3u8"): one media file per line, "#" lines are comments.
//
// Contract: at most kMaxM3uBytes of the file are read (a longer one is refused) and at most
// kMaxM3uEntries entries are kept. Relative entries are taken from the play list's own
// folder; "\" separators (lists written on other systems) become "/"; "file://" entries are
// local paths. Entries naming a network address are left out: a play list never makes the
// player reach outside the machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr size_t kMaxM3uBytes = 1024 * 1024;
inline constexpr size_t kMaxM3uEntries = 10000;

// True for a name ending ".m3u" or ".m3u8", in any case.
bool isM3uFile(std::string_view path);

// The entries of a play list's text, resolved against folder.
std::vector<std::string> parseM3u(std::string_view text, std::string_view folder);

// Reads and parses the file; empty when it cannot be read or is too long.
std::vector<std::string> readM3uFile(const std::string& path);

}  // namespace platform
