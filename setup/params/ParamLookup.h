// Reading values out of the installer's parameter text (installparam.txt, or the install log
// that an uninstaller carries instead; both use the same keys).
//
// A key is found by plain, case-sensitive substring search for its first occurrence anywhere in
// the text; its value runs from just after the first colon at or after that spot to the next
// CR (or the end of the text), untrimmed. So "screensaver:" can be found inside
// "setscreensaver:" when that line comes first: that is how the format has always read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace setup {

std::optional<std::string_view> lookupKey(std::string_view text, std::string_view key);

// Digits of a version text read as one number, other characters skipped: "1.1" -> 11,
// "2.05b" -> 205, no digits -> 0.
uint32_t versionNumberOf(std::string_view versionText);

}  // namespace setup
