/*
 * Writes printf-style lines to an append-mode file and flushes after each, so earlier lines
 * survive a crash of the process. Until Open succeeds, both log calls return at once. Errors
 * ignore the category mask; categorised lines need their bit set in it.
 */
#include "music/core/LogFile.h"

#include <cstdarg>

namespace music {

namespace {
constexpr size_t kLineBytes = 2048;
const char* const kCategoryNames[] = {"Main", "Decode", "Input", "Output", "Perf"};
}  // namespace

LogFile::~LogFile() {
    if (file_) fclose(file_);
}

bool LogFile::Open(uint32_t mask) {
    // A second call keeps the open file and just replaces the mask.
    if (!file_) file_ = fopen(fileName_.c_str(), "a");
    mask_ = mask;
    return file_ != nullptr;
}

const char* LogFile::CategoryName(int32_t category) {
    return category >= 0 && category < 5 ? kCategoryNames[category] : "";
}

void LogFile::LogError(const char* format, ...) {
    if (!file_) return;
    char text[kLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(file_, "Error: %s", text);
    fflush(file_);
}

uint32_t LogFile::LogCategory(int32_t category, const char* format, ...) {
    if (!file_) return 0;
    // A category outside 0 to 31 gets no bit, since shifting by it would be undefined; its line is
    // dropped.
    const uint32_t bit = category >= 0 && category < 32 ? 1u << category : 0;
    if (!(mask_ & bit)) return bit;
    char text[kLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(file_, "%s: %s", CategoryName(category), text);
    fflush(file_);
    return 0;
}

}  // namespace music
