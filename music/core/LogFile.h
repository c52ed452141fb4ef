// The engine's categorised log. It is created closed with an empty category mask; the front end
// opens it only when the preference UseDebugLog is set. Lines carry their own line breaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace music {

enum LogCategoryId : int32_t { LogMain = 0, LogDecode = 1, LogInput = 2, LogOutput = 3, LogPerf = 4 };

class LogFile {
public:
    explicit LogFile(std::string fileName) : fileName_(std::move(fileName)) {}
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens (appends to) the file with the given categories enabled (bit n: category n).
    bool Open(uint32_t mask);
    const std::string& FileName() const { return fileName_; }

    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // 0 when written or when closed; the category's bit when it is masked out.
    uint32_t LogCategory(int32_t category, const char* format, ...) __attribute__((format(printf, 3, 4)));

    static const char* CategoryName(int32_t category);

private:
    FILE* file_ = nullptr;
    std::string fileName_;
    uint32_t mask_ = 0;
};

}  // namespace music
