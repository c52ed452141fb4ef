#include "setup/shell/XScreenSaverPrefs.h"

#include <cctype>
#include <vector>

namespace setup {
namespace {

constexpr std::string_view kModeLine = "mode:\t\tone";
constexpr std::string_view kSelectedLine = "selected:\t0";
constexpr std::string_view kProgramsHead = "programs:\t\t\t\t\t\t\t\t      \\";

// The text as lines without their "\n"; a text ending in "\n" ends in an empty last piece.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

bool continues(std::string_view line) { return !line.empty() && line.back() == '\\'; }

// The line where resource name starts, as a line of its own (not inside another's value).
int resourceLine(const std::vector<std::string>& lines, std::string_view name) {
    bool inValue = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!inValue && lines[i].starts_with(name) && lines[i].size() > name.size() && lines[i][name.size()] == ':')
            return static_cast<int>(i);
        inValue = continues(lines[i]);
    }
    return -1;
}

// A program line with its blanks and its end ("\n\" or "\n") set aside, so a line the
// settings program wrote again with other padding still matches.
std::string programWords(std::string_view line) {
    if (line.ends_with("\\n\\"))
        line.remove_suffix(3);
    else if (line.ends_with("\\n"))
        line.remove_suffix(2);
    std::string words;
    bool blank = false;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !words.empty()) words += ' ';
        blank = false;
        words += c;
    }
    return words;
}

bool safeText(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\') return false;
    return true;
}

bool plainWord(std::string_view text) {
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '/' && c != '.' && c != '_' && c != '-' && c != '+') return false;
    return !text.empty();
}

// Sets the resource's line to wanted, keeping the old one in old (empty when there was none).
void replaceLine(std::vector<std::string>& lines, std::string_view name, std::string_view wanted, std::string& old) {
    const int at = resourceLine(lines, name);
    if (at >= 0) {
        old = lines[at];
        lines[at] = wanted;
        return;
    }
    old.clear();
    // The text's last piece is what follows its last "\n": keep it last.
    lines.insert(lines.end() - (lines.back().empty() ? 1 : 0), std::string(wanted));
}

// Puts old back where the resource's line is still what we wrote; an empty old removes it.
void restoreLine(std::vector<std::string>& lines, std::string_view name, std::string_view ours,
                 const std::string& old) {
    const int at = resourceLine(lines, name);
    if (at < 0 || programWords(lines[at]) != programWords(ours)) return;
    if (old.empty())
        lines.erase(lines.begin() + at);
    else
        lines[at] = old;
}

// Erases the first line of the "programs:" list at index programs that runs the same words as
// ours; returns the index of the list's last line after it.
int eraseProgram(std::vector<std::string>& lines, int programs, const std::string& ours) {
    int last = programs;
    while (continues(lines[last]) && last + 1 < static_cast<int>(lines.size())) ++last;
    for (int i = programs + 1; i <= last; ++i) {
        if (programWords(lines[i]) != ours) continue;
        lines.erase(lines.begin() + i);
        return last - 1;
    }
    return last;
}

}  // namespace

std::string xscreensaverProgramLine(std::string_view title, std::string_view program) {
    if (!safeText(title) || !safeText(program) || program.empty()) return {};
    std::string command = plainWord(program) ? std::string(program) : "'" + std::string(program) + "'";
    std::string line = "  GL: \t\t\t\t";
    if (!title.empty()) line += "\"" + std::string(title) + "\" ";
    return line + command + " --root\t\t\t    \\n\\";
}

std::string addToXScreenSaverPrefs(std::string_view text, const std::string& programLine, XScreenSaverEdit& edit) {
    std::vector<std::string> lines = splitLines(text);
    edit = XScreenSaverEdit{};
    const int programs = resourceLine(lines, "programs");
    if (programs >= 0 && !continues(lines[programs])) return std::string(text);  // a one-line list: not ours to rework
    edit.programLine = programLine;
    // A reinstall finds its own line from before: it moves to the front instead of doubling.
    if (programs >= 0) eraseProgram(lines, programs, programWords(programLine));
    // Lines that were missing go at the end, before a list of our own that would take them in.
    replaceLine(lines, "mode", kModeLine, edit.oldMode);
    replaceLine(lines, "selected", kSelectedLine, edit.oldSelected);
    if (programs >= 0) {
        lines.insert(lines.begin() + programs + 1, programLine);
    } else {
        // A list of our own, closed by an empty line as the settings program writes it, kept
        // before what follows the text's last line end.
        edit.addedProgramsList = true;
        lines.insert(lines.end() - (lines.back().empty() ? 1 : 0), {std::string(kProgramsHead), programLine, ""});
    }
    return joinLines(lines);
}

std::string removeFromXScreenSaverPrefs(std::string_view text, const XScreenSaverEdit& edit) {
    std::vector<std::string> lines = splitLines(text);
    restoreLine(lines, "selected", kSelectedLine, edit.oldSelected);
    restoreLine(lines, "mode", kModeLine, edit.oldMode);
    const int programs = resourceLine(lines, "programs");
    if (programs < 0) return joinLines(lines);
    const int last = eraseProgram(lines, programs, programWords(edit.programLine));
    // The list we began holds nothing else: it goes with its closing empty line.
    if (edit.addedProgramsList && last == programs + 1 && lines[last].empty()) {
        lines.erase(lines.begin() + programs, lines.begin() + last + 1);
    }
    return joinLines(lines);
}

std::string xscreensaverPrefsFromDefaults(std::string_view appDefaults) {
    std::string text = "# XScreenSaver Preferences File\n# Made from the daemon's defaults.\n\n";
    bool inValue = false, keep = false;
    for (const std::string& line : splitLines(appDefaults)) {
        if (!inValue) {
            const size_t colon = line.find(':');
            keep = line.starts_with("*") && colon != std::string::npos && colon > 1 &&
                   line.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1) == colon;
            if (keep) text += line.substr(1) + "\n";
        } else if (keep) {
            text += line + "\n";
        }
        inValue = continues(line);
    }
    return text;
}

}  // namespace setup
