// Reading the UTC time of day out of a time service's page.
//
// Contract: the page must carry, before its first "UTC" (exact case), a comma and then the
// time of day as H:MM or H:MM:SS (hours 0..23, minutes and seconds 0..59), with only spaces
// around it. The last comma before that first "UTC" counts. Anything else is no time.
#pragma once

#include <string_view>

namespace dawnbell {

// Seconds since midnight, UTC; false when the page holds no time of day in that place.
bool readUtcTimeOfDay(std::string_view page, int& utcSeconds);

// The text as a time of day (H:MM or H:MM:SS, digits only); false otherwise.
bool readTimeOfDay(std::string_view text, int& seconds);

}  // namespace dawnbell
