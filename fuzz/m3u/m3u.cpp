// The play-list parser on arbitrary text: entries are absolute paths, and there are never
// more of them than the list may hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/media/M3uList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto entries = platform::parseM3u(text, "/lists");
    if (entries.size() > platform::kMaxM3uEntries) std::abort();
    for (const auto& entry : entries)
        if (entry.empty() || entry.front() != '/') std::abort();
    return 0;
}
