// A private temporary folder for one test, removed with everything in it at the end; also
// points the user hive at it and restores the current folder, so tests never meet.
#pragma once

#include <string>
#include <string_view>

namespace settings_test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string sub(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
    std::string startFolder_;
};

void writeFile(const std::string& path, std::string_view bytes);
void makeFolder(const std::string& path);

}  // namespace settings_test
