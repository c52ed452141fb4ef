// The silent usage pings: "/hit?act=inst" at the first run and "/hit?act=run" when the
// alarm sounds, sent to the statistics host the settings name. No host, no ping.
#pragma once

#include <string>
#include <string_view>

namespace dawnbell {

// "http://HOST/hit?act=ACT", or empty text when host is empty or not a plain host name
// (letters, digits, ".", "-", an optional ":port"), so a setting cannot smuggle in a path
// or credentials.
std::string usagePingUrl(std::string_view host, std::string_view act);

}  // namespace dawnbell
