/*
 * Turns play-list text into absolute local paths. readM3uFile loads a bounded amount of the file
 * and hands it to parseM3u with the folder it lies in. parseM3u then takes one line at a time,
 * sorts it into comment, file URL, network address or plain path, and keeps what ends up starting
 * with "/". Whether the files exist is not looked at here.
 */
#include "platform/media/M3uList.h"
#include "platform/text/Blanks.h"

#include <fstream>
#include <iterator>

namespace platform {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = 0, lo = 0;
        // Both digits must be present and valid, otherwise the "%" is copied as it stands. "%41"
        // gives "A"; "%4" and "%zz" stay unchanged.
        if (s[i] == '%' && i + 2 < s.size() && (hi = hexValue(s[i + 1])) >= 0 && (lo = hexValue(s[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

bool isM3uFile(std::string_view path) { return endsWithNoCase(path, ".m3u") || endsWithNoCase(path, ".m3u8"); }

std::vector<std::string> parseM3u(std::string_view text, std::string_view folder) {
    std::vector<std::string> entries;
    // Left in place, the mark would hide a leading "#" and turn the first comment into an entry.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
    while (!text.empty() && entries.size() < kMaxM3uEntries) {
        size_t end = text.find('\n');
        std::string_view line = trimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        std::string entry;
        if (line.size() > 7 && startsWithNoCase(line, "file://")) {
            entry = percentDecoded(line.substr(7));
        } else if (line.find("://") != std::string_view::npos) {
            continue;  // a network address
        } else {
            entry = std::string(line);
            for (char& c : entry)
                if (c == '\\') c = '/';
            if (entry.front() != '/') entry = std::string(folder) + "/" + entry;
        }
        if (!entry.empty() && entry.front() == '/') entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> readM3uFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    // The one extra byte tells a file of exactly the limit, which is accepted, from a longer one.
    text.resize(kMaxM3uBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    size_t got = static_cast<size_t>(in.gcount());
    if (got > kMaxM3uBytes) return {};
    text.resize(got);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return parseM3u(text, folder);
}

}  // namespace platform
