// The time page parse on arbitrary pages: never reads out of bounds, and any time it finds
// is a time of day.
#include "alarm/timesync/TimePage.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    int seconds = -1;
    if (dawnbell::readUtcTimeOfDay(page, seconds) && (seconds < 0 || seconds >= 86400)) std::abort();
    return 0;
}
