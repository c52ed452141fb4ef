#include "platform/net/FetchUrl.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {
namespace {

constexpr const char* kAgent = "Dawnbell/2.0";

struct Body {
    std::string text;
    std::size_t limit = 0;
    bool overflow = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    // Subtracting cannot wrap, since the text never grows past the limit. With a limit of 1000 and
    // 900 bytes held, 100 more are taken and 101 are refused.
    if (n > body->limit - body->text.size()) {
        body->overflow = true;
        return 0;  // ends the transfer with a write error
    }
    body->text.append(data, n);
    return n;
}

void initCurlOnce() {
    static std::once_flag once;
    // Concurrent first callers wait here until the set-up is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string FetchUrl(const std::string& url, const FetchLimits& limits) {
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) return {};

    Body body;
    body.limit = limits.maxBodyBytes;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page is not the page asked for
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
    // A fresh copy from the server, never one a cache kept.
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    // A cut-off or oversized body is not the page: give nothing rather than a part.
    if (code != CURLE_OK || body.overflow) return {};
    return std::move(body.text);
}

}  // namespace platform
