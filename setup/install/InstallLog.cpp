/*
 * Collects the log text, drops repeated lines and passes new text to a sink once one is set; a
 * separate function picks the lines of an old log that a new one must list again.
 */
#include "setup/install/InstallLog.h"

#include "platform/text/Blanks.h"
#include "setup/params/TextLines.h"

namespace setup {

InstallLog::InstallLog(std::string_view title, std::string_view versionText) {
    text_.reserve(4096);
    append(std::string("Title:").append(title));
    append(std::string("version:").append(versionText));
}

void InstallLog::append(std::string_view line) {
    if (!lines_.emplace(line).second) return;
    // An offset, because appending may move the string's storage and leave an earlier view
    // dangling.
    const size_t start = text_.size();
    text_ += line;
    text_ += "\r\n";
    send(std::string_view(text_).substr(start));
}

void InstallLog::writeThrough(Sink sink, size_t held) {
    sink_ = std::move(sink);
    // With 100 bytes of text and 60 held, the last 40 go out at once.
    if (held < text_.size()) send(std::string_view(text_).substr(held));
}

void InstallLog::send(std::string_view text) {
    // One refusal stays on record even if later text is accepted.
    if (sink_ && !sink_(text)) sinkComplete_ = false;
}

std::vector<std::string> carriedLines(std::string_view oldLog, std::string_view title) {
    std::vector<std::string> lines;
    const std::vector<std::string_view> oldLines = textLines(oldLog);
    // The title must match exactly, case included, or nothing is carried.
    if (oldLines.front() != std::string("Title:").append(title)) return {};
    for (std::string_view line : oldLines) {
        // Keys in any case, as the uninstaller reads them.
        if (platform::startsWithNoCase(line, "Makedir:") || platform::startsWithNoCase(line, "Copyfile:") ||
            platform::startsWithNoCase(line, "Xscreensaver"))
            lines.emplace_back(line);
    }
    return lines;
}

}  // namespace setup
