// SNTP answers as they come off the network.
#include "platform/net/Sntp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SntpReply reply;
    // The originate field must echo this; take it from the input when there is one so the
    // checks past it are reached.
    platform::NtpTimestamp sent = 0;
    for (std::size_t i = 24; i < 32 && i < size; ++i) sent = (sent << 8) | data[i];
    if (platform::readSntpReply(data, size, sent, reply) == platform::SntpStatus::Ok)
        platform::fromNtpTimestamp(reply.transmit);
    return 0;
}
