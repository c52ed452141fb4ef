// Simple Network Time Protocol client (RFC 4330): one request, one checked answer.
//
// Contract: the answer must come from the address asked, be at least 48 bytes, be a server
// reply (mode 4) of version 1 to 4 with a usable stratum (1..15) and no alarm indicator, and
// echo our transmit time as its originate time; anything else is a BadReply. The wait for the
// answer is bounded by the time-out (name lookup is the resolver's); nothing is retried.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class SntpStatus { Ok, BadServer, NoAnswer, BadReply };

using NtpTimestamp = std::uint64_t;  // seconds since 1900 in the high 32 bits, fraction below

struct SntpReply {
    NtpTimestamp receive = 0;   // when the server got the request
    NtpTimestamp transmit = 0;  // when the server sent the answer
};

constexpr std::size_t kSntpPacketSize = 48;

NtpTimestamp toNtpTimestamp(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point fromNtpTimestamp(NtpTimestamp t);

std::array<std::uint8_t, kSntpPacketSize> makeSntpRequest(NtpTimestamp transmit);

// Checks an answer to the request sent at `sentTransmit` and extracts its two server times.
SntpStatus readSntpReply(const std::uint8_t* data, std::size_t size, NtpTimestamp sentTransmit, SntpReply& reply);

// Asks host:port and sets utcNow to the server's clock at the moment the answer arrived
// (our clock corrected by the measured offset).
SntpStatus querySntp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                     std::chrono::system_clock::time_point& utcNow);

}  // namespace platform
