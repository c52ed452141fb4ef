// A private temporary folder for one test, removed with everything in it at the end. It also
// points both registry hives into itself and restores the current folder, so tests running
// side by side never meet.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string sub(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes a file inside the folder and answers its path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
    std::string startFolder_;
};

void writeFile(const std::string& path, std::string_view bytes);
void makeFolder(const std::string& path);

}  // namespace testsupport
