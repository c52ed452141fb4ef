// The local zone: TZ's file or rule, else /etc/localtime.
#include "platform/timezone/TimeZone.h"

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace platform {
namespace {

constexpr std::size_t kMaxTzfileBytes = 1 << 20;
constexpr std::size_t kMaxRuleLength = 255;

bool readWholeFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.clear();
    char chunk[8192];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (data.size() + static_cast<std::size_t>(in.gcount()) > kMaxTzfileBytes) return false;
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return in.eof();
}

std::string zoneFolder() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// What the C library would use when it cannot read a rule: the current offset, no changes.
void currentOffsetOnly(TimeZoneInformation& zone) {
    zone = TimeZoneInformation{};
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) zone.Bias = static_cast<std::int32_t>(-local.tm_gmtoff / 60);
}

bool zoneFromFile(const std::string& path, int year, TimeZoneInformation& zone) {
    std::string rule;
    return readTzfileRule(path, rule) && timeZoneFromPosixRule(rule, year, zone);
}

}  // namespace

bool readTzfileRule(const std::string& path, std::string& rule) {
    std::string data;
    if (!readWholeFile(path, data) || data.size() < 44 + 2 || data.compare(0, 4, "TZif") != 0) return false;
    if (data[4] < '2')  // version 1 files carry no footer
        return false;
    // The footer is the last line: "\n" rule "\n", and a rule never holds a newline.
    if (data.back() != '\n') return false;
    const std::size_t start = data.rfind('\n', data.size() - 2);
    if (start == std::string::npos) return false;
    const std::size_t length = data.size() - 2 - start;
    if (length == 0 || length > kMaxRuleLength) return false;
    rule = data.substr(start + 1, length);
    return true;
}

bool GetTimeZoneInformation(int year, TimeZoneInformation& zone) {
    const char* tz = std::getenv("TZ");
    if (!tz) {
        if (zoneFromFile("/etc/localtime", year, zone)) return true;
    } else {
        std::string name = tz;
        if (name.empty()) {  // an empty TZ is UTC
            zone = TimeZoneInformation{};
            zone.StandardName = "UTC";
            return true;
        }
        const bool fileOnly = name.front() == ':';
        if (fileOnly) name.erase(0, 1);
        const std::string path = !name.empty() && name.front() == '/' ? name : zoneFolder() + "/" + name;
        if (zoneFromFile(path, year, zone)) return true;
        if (!fileOnly && timeZoneFromPosixRule(name, year, zone)) return true;
    }
    currentOffsetOnly(zone);
    return false;
}

}  // namespace platform
