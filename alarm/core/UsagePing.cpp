/*
 * Builds the ping address only for a host that passes a character check; otherwise the empty
 * result tells the caller to send nothing.
 */
#include "alarm/core/UsagePing.h"

namespace dawnbell {
namespace {

bool isPlainHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    size_t colon = host.find(':');
    for (size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        bool port = i > colon && colon != std::string_view::npos && c >= '0' && c <= '9';
        if (i == colon) continue;
        if (colon != std::string_view::npos && i > colon ? !port : !name) return false;
    }
    // Refuses ":80" and "host:". Without a colon, npos equals neither 0 nor size - 1, so the host
    // passes.
    return colon != 0 && colon != host.size() - 1;
}

}  // namespace

std::string usagePingUrl(std::string_view host, std::string_view act) {
    if (!isPlainHost(host)) return {};
    return "http://" + std::string(host) + "/hit?act=" + std::string(act);
}

}  // namespace dawnbell
