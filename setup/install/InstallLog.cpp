#include "setup/install/InstallLog.h"

namespace setup {

InstallLog::InstallLog(std::string_view title, std::string_view versionText) {
    text_.reserve(4096);
    append(std::string("Title:").append(title));
    append(std::string("version:").append(versionText));
}

void InstallLog::append(std::string_view line) {
    if (text_.size() + line.size() + 3 >= kCapacity) return;
    text_ += line;
    text_ += "\r\n";
}

}  // namespace setup
