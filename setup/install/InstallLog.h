// The install log: what an installation created, one line each ("Title:", "version:", then
// "Makedir:"/"Copyfile:" with an absolute path), CR LF after every line. It is kept in memory
// without a cap (a line already listed is dropped: the uninstaller must be able to remove
// everything, however large the payload, and its one-entry pack holds any size) and, once the
// uninstaller exists, written through to it line by line, so an installation stopped at any
// point leaves an uninstaller that lists everything made so far.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace setup {

class InstallLog {
public:
    // Takes text that ends in CR LF; false when it could not be kept.
    using Sink = std::function<bool(std::string_view)>;

    InstallLog(std::string_view title, std::string_view versionText);
    void append(std::string_view line);
    // From now on every line also goes to sink, which first gets the text so far past the
    // held bytes it already has.
    void writeThrough(Sink sink, size_t held = 0);
    const std::string& text() const { return text_; }
    // False once the sink refused text.
    bool sinkComplete() const { return sinkComplete_; }

private:
    void send(std::string_view text);

    std::string text_;
    std::unordered_set<std::string> lines_;
    Sink sink_;
    bool sinkComplete_ = true;
};

// The "Makedir:"/"Copyfile:" and "Xscreensaver…:" lines of an older install log, for a new
// installation of the same title into the same folder to list again (a repair or a reinstall
// must still remove them, and undo the daemon's settings to what they were before the first).
std::vector<std::string> carriedLines(std::string_view oldLog, std::string_view title);

}  // namespace setup
