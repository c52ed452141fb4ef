// Where the time comes from: the time-service setting and one fetch of the UTC time of day.
//
// Setting forms (no default: empty means no time service and no traffic):
//   "HOST[:PORT]", "http://HOST[:PORT]", "https://HOST[:PORT]"  the web page "/cgi-bin/timer.pl"
//   "ntp://HOST[:PORT]"                                         that server by SNTP (port 123)
// HOST is a name, an IPv4 address or a bracketed IPv6 address; nothing else is accepted
// (no paths, user names or spaces), so the setting cannot reach anything but that page.
#pragma once

#include "platform/net/FetchUrl.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dawnbell {

// The profile key (section "Quillon Dawnbell") that holds the time-service setting.
inline constexpr std::string_view kTimeServiceKey = "TimeServiceHost";

struct TimeService {
    enum class Kind { None, WebPage, Sntp };
    Kind kind = Kind::None;
    std::string url;         // WebPage: the page to fetch
    std::string host;        // Sntp
    std::uint16_t port = 0;  // Sntp
};

enum class TimeServiceParse { Empty, Ok, Invalid };

TimeServiceParse parseTimeService(std::string_view setting, TimeService& service);

enum class TimeFetch { Ok, NoService, NoAnswer, NoTime };

// One fetch (blocking, bounded by the limits' time-outs) of the current instant. A web page
// gives a time of day, which takes the date that puts it within twelve hours of now.
TimeFetch fetchUtcTime(const TimeService& service, const platform::FetchLimits& limits, std::time_t now,
                       std::time_t& instant);

}  // namespace dawnbell
