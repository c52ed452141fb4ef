// HTTP GET of one URL, for the alarm clock's time page and its usage pings.
//
// Contract: only http:// and https:// URLs are fetched (redirects too, at most five); the
// fetch gives up after the connect time-out or the total time-out, and a body longer than
// maxBodyBytes is dropped whole, as is the body of an error status (400 and up). Whatever
// goes wrong, the answer is empty text: callers treat "nothing could be read" and "nothing
// was sent" alike. Safe to call from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

struct FetchLimits {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    std::size_t maxBodyBytes = 256 * 1024;
};

// The body of the answer as text (the bytes as they came), empty when nothing could be read.
std::string FetchUrl(const std::string& url, const FetchLimits& limits = {});

}  // namespace platform
