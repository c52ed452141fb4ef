// A private home for one test: HOME, the XDG folders and the machine-wide hive's folder all
// point into a fresh temporary tree, removed again at the end.
#pragma once

#include <string>

namespace setup_test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& root() const { return root_; }
    std::string home() const { return root_ + "/home"; }
    std::string dataHome() const { return root_ + "/data"; }
    std::string cacheHome() const { return root_ + "/cache"; }

private:
    std::string root_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace setup_test
