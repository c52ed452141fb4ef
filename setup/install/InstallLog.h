// The install log: what an installation created, one line each ("Title:", "version:", then
// "Makedir:"/"Copyfile:" with an absolute path), CR LF after every line. It lives in memory
// (at most 500,000 bytes; a line that would not fit is dropped) and becomes the uninstaller's
// embedded "install.log".
#pragma once

#include <string>
#include <string_view>

namespace setup {

class InstallLog {
public:
    static constexpr size_t kCapacity = 500000;

    InstallLog(std::string_view title, std::string_view versionText);
    void append(std::string_view line);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace setup
