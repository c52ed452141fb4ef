#include "setup/install/InstallLog.h"

#include "platform/text/Blanks.h"

namespace setup {

InstallLog::InstallLog(std::string_view title, std::string_view versionText) {
    text_.reserve(4096);
    append(std::string("Title:").append(title));
    append(std::string("version:").append(versionText));
}

void InstallLog::append(std::string_view line) {
    if (text_.size() + line.size() + 3 >= kCapacity) return;
    if (!lines_.emplace(line).second) return;
    const size_t start = text_.size();
    text_ += line;
    text_ += "\r\n";
    send(std::string_view(text_).substr(start));
}

void InstallLog::writeThrough(Sink sink) {
    sink_ = std::move(sink);
    send(text_);
}

void InstallLog::send(std::string_view text) {
    if (sink_ && !sink_(text)) sinkComplete_ = false;
}

std::vector<std::string> carriedLines(std::string_view oldLog, std::string_view title) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (bool first = true; start < oldLog.size(); first = false) {
        size_t end = oldLog.find("\r\n", start);
        if (end == std::string_view::npos) end = oldLog.size();
        const std::string_view line = oldLog.substr(start, end - start);
        start = end + 2;
        if (first && line != std::string("Title:").append(title)) return {};
        // Keys in any case, as the uninstaller reads them.
        if (platform::startsWithNoCase(line, "Makedir:") || platform::startsWithNoCase(line, "Copyfile:") ||
            platform::startsWithNoCase(line, "Xscreensaver"))
            lines.emplace_back(line);
    }
    return lines;
}

}  // namespace setup
