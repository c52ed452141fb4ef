// POSIX zone rules (from TZ or a tzfile footer) and the daylight decision over them.
#include "alarm/timesync/Daylight.h"
#include "platform/timezone/TimeZone.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view rule(reinterpret_cast<const char*>(data), size);
    platform::TimeZoneInformation zone;
    if (!platform::timeZoneFromPosixRule(rule, 2024, zone))
        return 0;
    for (int month = 1; month <= 12; ++month)
        dawnbell::localBiasMinutes(zone, 2024, month, 15);
    return 0;
}
