#include "setup/params/ShortcutLines.h"

#include <optional>

#include "platform/text/Blanks.h"
#include "setup/params/InstallState.h"
#include "setup/params/ParamLookup.h"

namespace setup {
namespace {

std::string expandMacro(std::string_view name, const InstallState& state) {
    if (platform::equalNoCase(name, "appexe")) return state.programEntry;
    if (platform::equalNoCase(name, "app") || platform::equalNoCase(name, "title")) return state.title.value_or("");
    return std::string(name);
}

// Reads the field that a "$" at pos opens; pos ends on the "$" that closes it (or the end).
std::string readField(std::string_view text, size_t& pos, const InstallState& state) {
    std::string field;
    while (pos < text.size() && text[pos] != '$') {
        if (text[pos] == '%') {
            size_t close = text.find_first_of("%$", pos + 1);
            size_t end = close == std::string_view::npos ? text.size() : close;
            field += expandMacro(text.substr(pos + 1, end - pos - 1), state);
            pos = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            size_t end = text.find_first_of("%$", pos);
            if (end == std::string_view::npos) end = text.size();
            field += text.substr(pos, end - pos);
            pos = end;
        }
    }
    return field;
}

// The four fields whose first "$" is at dollar.
std::optional<ShortcutLine> parseFields(std::string_view text, size_t dollar, const InstallState& state) {
    std::string fields[4];
    for (std::string& field : fields) {
        if (dollar == std::string_view::npos) return std::nullopt;
        size_t pos = dollar + 1;
        if (pos < text.size() && text[pos] == '$') {  // empty field
            dollar = pos;
            continue;
        }
        field = readField(text, pos, state);
        if (field.size() > kMaxPath) return std::nullopt;
        dollar = pos < text.size() ? pos : std::string_view::npos;
    }
    return ShortcutLine{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace

std::vector<ShortcutLine> shortcutLines(std::string_view text, std::string_view key, const InstallState& state) {
    // A key's fields depend only on the first "$" after it, so keys that share it share one
    // reading, and the search for it moves forward only: the text is read a bounded number of
    // times however many keys it holds.
    std::vector<ShortcutLine> lines;
    size_t dollar = 0;
    size_t parsedAt = std::string_view::npos;
    std::optional<ShortcutLine> parsed;
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size())) {
        const size_t pos = at + key.size();
        if (dollar < pos) dollar = text.find('$', pos);
        if (dollar == std::string_view::npos) break;
        if (dollar != parsedAt) {
            parsed = parseFields(text, dollar, state);
            parsedAt = dollar;
        }
        if (parsed) lines.push_back(*parsed);
    }
    return lines;
}

}  // namespace setup
