/*
 * Builds launcher files and reads the program back out of an Exec value. Two layers of encoding
 * meet in Exec: each argument is quoted first, then the whole line is escaped as a string value,
 * and execProgram undoes them in the opposite order. writeDesktopEntry puts the finished text in a
 * temporary file and renames it over the target.
 */
#include "platform/shell/DesktopEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Escapes a value as the Desktop Entry "string" type wants it: one line, backslash escapes.
std::string escapeValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Quotes an argument only if it is empty or holds a reserved character, then doubles "%" in either
// case, since a single one starts a field code in Exec. So 50% off becomes "50%% off" with its
// quotes, and 50% becomes 50%%.
std::string quoteArgument(std::string_view arg) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    if (!arg.empty() && arg.find_first_of(reserved) == std::string_view::npos) {
        out = arg;
    } else {
        out = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    std::string doubled;
    for (char c : out) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    return doubled;
}

bool writeWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string execLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty()) line += ' ';
        line += quoteArgument(arg);
    }
    // Escaping comes after quoting, so a backslash in an argument is doubled twice: a\b is quoted
    // as "a\\b" and stored as "a\\\\b".
    return escapeValue(line);
}

std::string execProgram(std::string_view value) {
    std::string line;  // the value's string escapes undone, "%%" back to "%"
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next == 's' ? ' ' : next;
        } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            ++i;
        }
        line += c;
    }
    // An unquoted program cannot contain a space, as quoteArgument would have quoted it, so the
    // first space ends it.
    if (line.empty() || line[0] != '"') return line.substr(0, line.find(' '));
    std::string program;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '"') return program;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        program += line[i];
    }
    // The closing quote was never found.
    return {};
}

std::string desktopEntryText(const DesktopEntry& entry) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + escapeValue(entry.name) + "\n";
    if (!entry.comment.empty()) text += "Comment=" + escapeValue(entry.comment) + "\n";
    text += "Exec=" + execLine(entry.exec) + "\n";
    if (!entry.path.empty()) text += "Path=" + escapeValue(entry.path) + "\n";
    if (!entry.icon.empty()) text += "Icon=" + escapeValue(entry.icon) + "\n";
    if (!entry.categories.empty()) text += "Categories=" + escapeValue(entry.categories) + "\n";
    if (!entry.onlyShowIn.empty()) text += "OnlyShowIn=" + escapeValue(entry.onlyShowIn) + "\n";
    return text;
}

bool writeDesktopEntry(const std::string& file, const DesktopEntry& entry) {
    // Being in the target's own folder keeps the temporary file on the same file system, which
    // rename needs.
    std::string temp = file + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file with access for its owner only, hence the explicit mode.
    bool ok = writeWhole(fd, desktopEntryText(entry)) && fchmod(fd, 0755) == 0;
    // close stands first so that the descriptor is closed even after a failure; its own error
    // counts too.
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), file.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace platform
