/*
 * Turns the setting into a TimeService and fetches the time from it. parseTimeService strips the
 * scheme, checks host and port character by character, and fills in either a complete page URL or
 * a host and port. fetchUtcTime then acts on the kind alone, so whatever it contacts has passed
 * those checks. Both kinds of source end in the same result, a time_t instant.
 */
#include "alarm/timesync/TimeService.h"

#include "alarm/timesync/AtomicTime.h"
#include "alarm/timesync/TimePage.h"
#include "platform/net/Sntp.h"

#include <chrono>

namespace dawnbell {
namespace {

constexpr std::string_view kTimePagePath = "/cgi-bin/timer.pl";
constexpr std::uint16_t kSntpPort = 123;
constexpr std::size_t kMaxHostLength = 253;

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool readPort(std::string_view text, std::uint16_t& port) {
    // Five digits are at most 99999, so value cannot overflow before the range test below.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// "name", "1.2.3.4" or "[v6]", each with an optional ":port". hostForUrl keeps the
// brackets; host drops them for the resolver.
bool readAuthority(std::string_view text, std::string& hostForUrl, std::string& host, std::uint16_t& port,
                   bool& hasPort) {
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // At least two characters must stand between the brackets, as in "[::]". Only the
        // character set is checked here, not whether the address is well formed.
        if (close == std::string_view::npos || close < 3) return false;
        const std::string_view inside = text.substr(1, close - 1);
        for (char c : inside)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return false;
        host = std::string(inside);
        hostForUrl = std::string(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
        const std::size_t colon = text.find(':');
        const std::string_view name = text.substr(0, colon);
        // Without brackets the first colon ends the name. A bare "fe80::1" therefore leaves "::1"
        // as the port part and is refused.
        if (name.empty() || name.size() > kMaxHostLength || name.front() == '-' || name.front() == '.') return false;
        for (char c : name)
            if (!isHostCharacter(c)) return false;
        host = std::string(name);
        hostForUrl = host;
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    hasPort = !rest.empty();
    // The port is left untouched without a port part, so callers must look at hasPort first. A
    // lone colon, as in "host:", counts as a port part and fails in readPort.
    if (!hasPort) return true;
    return rest.front() == ':' && readPort(rest.substr(1), port);
}

std::string_view trimmedSetting(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '/')) text.remove_suffix(1);
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

TimeServiceParse parseTimeService(std::string_view setting, TimeService& service) {
    // Reset first, so a setting that turns out empty or invalid leaves Kind::None, which
    // fetchUtcTime answers with NoService.
    service = TimeService{};
    setting = trimmedSetting(setting);
    if (setting.empty()) return TimeServiceParse::Empty;

    std::string scheme = "http";
    bool sntp = false;
    for (std::string_view prefix : {"ntp://", "http://", "https://"}) {
        if (startsWith(setting, prefix)) {
            scheme = std::string(prefix.substr(0, prefix.size() - 3));
            sntp = scheme == "ntp";
            setting.remove_prefix(prefix.size());
            break;
        }
    }
    std::string hostForUrl, host;
    std::uint16_t port = 0;
    bool hasPort = false;
    if (!readAuthority(setting, hostForUrl, host, port, hasPort)) return TimeServiceParse::Invalid;

    if (sntp) {
        service.kind = TimeService::Kind::Sntp;
        service.host = host;
        service.port = hasPort ? port : kSntpPort;
    } else {
        service.kind = TimeService::Kind::WebPage;
        service.url =
            scheme + "://" + hostForUrl + (hasPort ? ":" + std::to_string(port) : "") + std::string(kTimePagePath);
    }
    return TimeServiceParse::Ok;
}

TimeFetch fetchUtcTime(const TimeService& service, const platform::FetchLimits& limits, std::time_t now,
                       std::time_t& instant) {
    switch (service.kind) {
    case TimeService::Kind::None: return TimeFetch::NoService;
    case TimeService::Kind::WebPage: {
        const std::string page = platform::FetchUrl(service.url, limits);
        if (page.empty()) return TimeFetch::NoAnswer;
        int utcSeconds = 0;
        if (!readUtcTimeOfDay(page, utcSeconds)) return TimeFetch::NoTime;
        // The page gives no date, so now supplies it. A page time of 0:00:05 read at 23:59:50 UTC
        // belongs to the next day, 15 seconds ahead.
        instant = instantNear(utcSeconds, now);
        return TimeFetch::Ok;
    }
    case TimeService::Kind::Sntp: {
        std::chrono::system_clock::time_point served;
        const auto status = platform::querySntp(service.host, service.port, limits.totalTimeout, served);
        if (status == platform::SntpStatus::BadReply) return TimeFetch::NoTime;
        if (status != platform::SntpStatus::Ok) return TimeFetch::NoAnswer;
        // An SNTP answer carries its own date, so now plays no part here. As with a page, instant
        // is written only on success.
        instant = std::chrono::system_clock::to_time_t(served);
        return TimeFetch::Ok;
    }
    }
    return TimeFetch::NoService;
}

}  // namespace dawnbell
