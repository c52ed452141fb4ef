#include "setup/params/ShortcutLines.h"

#include <optional>

#include "setup/params/InstallState.h"
#include "setup/params/ParamLookup.h"

namespace setup {
namespace {

std::string expandMacro(std::string_view name, const InstallState& state) {
    if (equalsNoCase(name, "appexe")) return state.programEntry;
    if (equalsNoCase(name, "app") || equalsNoCase(name, "title")) return state.title.value_or("");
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

std::optional<ShortcutLine> parseLine(std::string_view text, size_t pos, const InstallState& state) {
    std::string fields[4];
    for (std::string& field : fields) {
        size_t dollar = text.find('$', pos);
        if (dollar == std::string_view::npos) return std::nullopt;
        pos = dollar + 1;
        if (pos < text.size() && text[pos] == '$') continue;  // empty field
        field = readField(text, pos, state);
        if (field.size() > kMaxPath) return std::nullopt;
    }
    return ShortcutLine{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace

std::vector<ShortcutLine> shortcutLines(std::string_view text, std::string_view key, const InstallState& state) {
    std::vector<ShortcutLine> lines;
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size())) {
        if (auto line = parseLine(text, at + key.size(), state)) lines.push_back(std::move(*line));
    }
    return lines;
}

}  // namespace setup
