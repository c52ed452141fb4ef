// POSIX zone rules (from TZ or a tzfile footer), with the change days they give.
#include "platform/timezone/TimeZone.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view rule(reinterpret_cast<const char*>(data), size);
    platform::TimeZoneInformation zone;
    for (int year : {1970, 2024, 2100}) platform::timeZoneFromPosixRule(rule, year, zone);
    return 0;
}
