// The profile parser and the setting readings on arbitrary text: nothing is lost (the lines
// put back together give the input again), and every reading stays in its range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alarm/core/SettingText.h"
#include "platform/profile/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (const platform::ProfileLine& line : platform::parseProfile(text)) {
        joined += line.text + "\n";
        if (line.name.find('\n') != std::string::npos || line.value.find('\n') != std::string::npos) std::abort();
        (void)dawnbell::lenientNumber(line.value);
        (void)dawnbell::lenientDecimal(line.value);
        (void)dawnbell::strictBoolean(line.value);
        if (auto n = dawnbell::strictInteger(line.value); n && (*n < -32768 || *n > 32767)) std::abort();
    }
    if (!joined.empty() && (text.empty() || text.back() != '\n')) joined.pop_back();
    if (joined != text) std::abort();
    return 0;
}
