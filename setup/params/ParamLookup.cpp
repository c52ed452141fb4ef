/*
 * Reads values from the parameter text without copying: a returned view is valid only as long as
 * that text.
 */
#include "setup/params/ParamLookup.h"

namespace setup {

std::optional<std::string_view> lookupKey(std::string_view text, std::string_view key) {
    size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    size_t colon = text.find(':', at);
    if (colon == std::string_view::npos) return std::nullopt;
    // A colon with nothing after it gives an empty value, not none. LF ends a value as well as CR.
    std::string_view value = text.substr(colon + 1);
    return value.substr(0, value.find_first_of("\r\n"));
}

uint32_t versionNumberOf(std::string_view versionText) {
    uint32_t number = 0;
    for (char c : versionText) {
        if (c >= '0' && c <= '9') number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return number;
}

}  // namespace setup
