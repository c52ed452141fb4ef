/*
 * Shortens long text for messages without splitting a character.
 */
#include "setup/params/MessageText.h"

namespace setup {

std::string shortened(std::string_view text) {
    if (text.size() <= kQuotedLength) return std::string(text);
    // With a three-byte character at bytes 79 to 81, cut steps back from 80 to 79.
    size_t cut = kQuotedLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace setup
