/*
 * Looks up and changes single values in a text file of sections and keys, keeping only the path
 * between calls. Both directions load the file afresh: its bytes become a list of lines, each
 * tagged as section, key or other with its raw text beside the parsed parts. A lookup walks the
 * tags and stops at the first match. A change edits or inserts one line, joins the raw texts again
 * and hands the result to replaceFileAtomically.
 */
#include "platform/profile/profile.h"
#include "platform/fs/files.h"
#include "platform/text/Blanks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

ProfileLine parseLine(std::string_view line) {
    ProfileLine parsed;
    parsed.text = std::string(line);
    std::string_view body = trimBlanks(line);
    if (body.empty() || body.front() == ';' || body.front() == '#') return parsed;
    if (body.front() == '[') {
        // A header with no closing bracket stays Other, so the keys below it still count to the
        // section before.
        size_t close = body.find(']');
        if (close != std::string_view::npos) {
            parsed.kind = ProfileLine::Kind::Section;
            parsed.name = std::string(trimBlanks(body.substr(1, close - 1)));
        }
        return parsed;
    }
    // The first "=" splits the line: "a=b=c" is key "a" with value "b=c". That is why write
    // refuses "=" in a key but not in a value.
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) return parsed;
    parsed.kind = ProfileLine::Kind::Key;
    parsed.name = std::string(trimBlanks(body.substr(0, eq)));
    parsed.value = std::string(trimBlanks(body.substr(eq + 1)));
    return parsed;
}

// The file's text. One over kMaxProfileBytes fails, or with cutToLimit gives its whole lines
// within the limit.
bool readWholeFile(const std::string& path, std::string& text, bool& exists, bool cutToLimit = false) {
    exists = false;
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as an empty profile, so write can create it; any other open error
    // fails, which keeps write from replacing a file it could not read.
    if (fd < 0) return errno == ENOENT;
    exists = true;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (text.size() + static_cast<size_t>(n) > kMaxProfileBytes) {
            if (cutToLimit) {
                // text never exceeds the limit here, so the subtraction cannot wrap. The cut may
                // fall inside a line, and the part after the last line end is dropped so that no
                // shortened value is returned.
                text.append(buffer, kMaxProfileBytes - text.size());
                size_t lastLineEnd = text.rfind('\n');
                text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
            }
            ok = cutToLimit;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Results are ignored because most folders usually exist already. For "/a/b/win.ini" it tries
// "/a", then "/a/b"; the search starts at 1 to skip the root slash.
void makeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

// A final line end adds no empty line: "a\n" and "a" both give one line, while "a\n\n" gives two.
std::vector<ProfileLine> parseProfile(std::string_view text) {
    std::vector<ProfileLine> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        lines.push_back(parseLine(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

Profile::Profile(std::string path) : path_(std::move(path)) {}

std::string Profile::defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/win.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/win.ini";
}

bool Profile::tooLarge() const {
    struct stat info {};
    return ::stat(path_.c_str(), &info) == 0 && static_cast<size_t>(info.st_size) > kMaxProfileBytes;
}

// Write leaves forReading off, since rewriting from a cut text would lose the rest of the file.
bool Profile::load(std::vector<ProfileLine>& lines, bool& exists, bool forReading) const {
    std::string text;
    if (!readWholeFile(path_, text, exists, forReading)) return false;
    lines = parseProfile(text);
    return true;
}

bool Profile::read(std::string_view section, std::string_view key, std::string& value) const {
    std::vector<ProfileLine> lines;
    bool exists = false;
    if (!load(lines, exists, true)) return false;
    bool inSection = false;
    for (const ProfileLine& line : lines) {
        if (line.kind == ProfileLine::Kind::Section)
            inSection = equalNoCase(line.name, section);
        else if (inSection && line.kind == ProfileLine::Kind::Key && equalNoCase(line.name, key)) {
            value = line.value;
            return true;
        }
    }
    return false;
}

bool Profile::write(std::string_view section, std::string_view key, std::string_view value) {
    // A line end inside a name or value would split the line and change other keys.
    if (key.empty() || key.find_first_of("=\r\n") != std::string_view::npos ||
        section.find_first_of("]\r\n") != std::string_view::npos ||
        value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    std::vector<ProfileLine> lines;
    bool exists = false;
    if (!load(lines, exists)) return false;
    std::string keyLine = std::string(key) + "=" + std::string(value);
    // Where the section's last line is, and whether the key is already there.
    size_t sectionEnd = std::string::npos;
    bool inSection = false;
    bool replaced = false;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        const ProfileLine& line = lines[i];
        if (line.kind == ProfileLine::Kind::Section) {
            inSection = equalNoCase(line.name, section);
            if (inSection) sectionEnd = i;
        } else if (inSection && line.kind == ProfileLine::Kind::Key) {
            // Only headers and keys move the insertion point, so a new key lands before trailing
            // blanks and comments: in "[A]", "x=1", "", "[B]" it follows "x=1". If a section name
            // repeats, the last one gets it.
            sectionEnd = i;
            if (equalNoCase(line.name, key)) {
                lines[i].text = keyLine;
                replaced = true;
            }
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].text;
        text += '\n';
        if (!replaced && i == sectionEnd) text += keyLine + "\n";
    }
    if (!replaced && sectionEnd == std::string::npos) {
        // Sets the new section apart with one blank line, unless the text is empty or already ends
        // in one.
        if (!text.empty() && text.size() >= 2 && text[text.size() - 2] != '\n') text += '\n';
        text += "[" + std::string(section) + "]\n" + keyLine + "\n";
    }
    if (!exists) makeParentFolders(path_);
    return platform::replaceFileAtomically(path_, text);
}

}  // namespace platform
