/*
 * Asks a time server for the time over UDP and corrects the local clock reading by the measured
 * offset. querySntp resolves the host, sends one request stamped with the local time, and reads
 * datagrams until readSntpReply accepts one or the time runs out. The server echoes that stamp,
 * which ties the answer to the request. Times on the wire are 64-bit values, whole seconds in the
 * upper half and a binary fraction in the lower, and the two conversion functions translate them
 * to and from the system clock.
 */
#include "platform/net/Sntp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr std::int64_t kUnixEpochInNtp = 2208988800LL;
constexpr std::uint8_t kVersion = 4;
constexpr std::uint8_t kModeClient = 3;
constexpr std::uint8_t kModeServer = 4;

std::uint64_t readBigEndian64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void writeBigEndian64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v & 0xff);
        v >>= 8;
    }
}

// Signed difference a - b in seconds, taking the 32-bit wrap of the seconds field into account.
double ntpDifference(NtpTimestamp a, NtpTimestamp b) {
    // The subtraction wraps and the cast restores the sign: a seconds field of 0 minus one of
    // 0xffffffff gives 1 second. This holds while the two times lie less than about 68 years
    // apart.
    const auto diff = static_cast<std::int64_t>(a - b);
    return static_cast<double>(diff) / 4294967296.0;
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Frees the lookup result on every way out of the function that holds it.
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) freeaddrinfo(head);
    }
};

// The first address that takes a connection. Connecting a datagram socket makes the kernel
// drop answers from any other address.
int connectedSocket(const addrinfo* addresses) {
    for (const addrinfo* a = addresses; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Connecting a datagram socket sends nothing, so success does not show that a server is
        // there. The caller takes over the descriptor.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

NtpTimestamp toNtpTimestamp(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    const std::int64_t seconds = since / 1000000000LL + kUnixEpochInNtp;
    const std::int64_t nanos = since % 1000000000LL;
    const auto fraction = static_cast<std::uint64_t>((static_cast<unsigned __int128>(nanos) << 32) / 1000000000ULL);
    // The shift drops whatever exceeds 32 bits of seconds, which is the wrap at the end of an era.
    // Half a second past the start of 1970 gives 2208988800 and the fraction 0x80000000.
    return (static_cast<std::uint64_t>(seconds) << 32) | fraction;
}

std::chrono::system_clock::time_point fromNtpTimestamp(NtpTimestamp t) {
    using namespace std::chrono;
    std::int64_t seconds = static_cast<std::int64_t>(t >> 32);
    // Era 1 starts in 2036: a seconds field with its top bit clear lies after that (RFC 4330).
    if (seconds < 0x80000000LL) seconds += 0x100000000LL;
    const auto fraction = t & 0xffffffffULL;
    // The fraction counts 2^-32 seconds: 0x80000000 becomes 500000000 nanoseconds. The product
    // stays below 2^63.
    const auto nanos = static_cast<std::int64_t>((fraction * 1000000000ULL) >> 32);
    return system_clock::time_point(
        duration_cast<system_clock::duration>(nanoseconds((seconds - kUnixEpochInNtp) * 1000000000LL + nanos)));
}

std::array<std::uint8_t, kSntpPacketSize> makeSntpRequest(NtpTimestamp transmit) {
    std::array<std::uint8_t, kSntpPacketSize> packet{};
    // Version 4 and client mode give 0x23, with the leap bits zero. Apart from the transmit time
    // at byte 40, the rest of the packet stays zero.
    packet[0] = static_cast<std::uint8_t>((kVersion << 3) | kModeClient);
    writeBigEndian64(packet.data() + 40, transmit);
    return packet;
}

SntpStatus readSntpReply(const std::uint8_t* data, std::size_t size, NtpTimestamp sentTransmit, SntpReply& reply) {
    // Must come first, as fields up to byte 47 are read below. reply is written only when all
    // checks have passed.
    if (size < kSntpPacketSize) return SntpStatus::BadReply;
    const int leap = data[0] >> 6;
    const int version = (data[0] >> 3) & 7;
    const int mode = data[0] & 7;
    const int stratum = data[1];
    // A first byte of 0x24 passes: leap 0, version 4, server mode. Leap 3 is a server saying that
    // its clock is not synchronised.
    if (leap == 3 || version < 1 || version > 4 || mode != kModeServer) return SntpStatus::BadReply;
    if (stratum < 1 || stratum > 15)  // 0 is a "kiss of death", 16+ unsynchronised
        return SntpStatus::BadReply;
    const NtpTimestamp originate = readBigEndian64(data + 24);
    const NtpTimestamp receive = readBigEndian64(data + 32);
    const NtpTimestamp transmit = readBigEndian64(data + 40);
    // The originate field must repeat our transmit time bit for bit; a reply to another request
    // fails here.
    if (originate != sentTransmit || transmit == 0) return SntpStatus::BadReply;
    reply.receive = receive;
    reply.transmit = transmit;
    return SntpStatus::Ok;
}

SntpStatus querySntp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                     std::chrono::system_clock::time_point& utcNow) {
    using namespace std::chrono;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    AddressList addresses;
    const std::string service = std::to_string(port);
    if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.head) != 0 || !addresses.head)
        return SntpStatus::BadServer;
    Socket socket(connectedSocket(addresses.head));
    if (socket.fd() < 0) return SntpStatus::BadServer;

    const auto sentAt = system_clock::now();
    const NtpTimestamp sent = toNtpTimestamp(sentAt);
    const auto request = makeSntpRequest(sent);
    if (::send(socket.fd(), request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
        return SntpStatus::NoAnswer;

    // The steady clock keeps the wait right even if the system clock is set meanwhile. The name
    // lookup is already over and does not count towards the timeout.
    const auto deadline = steady_clock::now() + timeout;
    SntpStatus failure = SntpStatus::NoAnswer;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return failure;
        pollfd wait{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        // An interrupted wait goes round again with the remaining time worked out afresh.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return failure;
        std::uint8_t answer[128];
        const ssize_t got = ::recv(socket.fd(), answer, sizeof answer, 0);
        if (got < 0) return SntpStatus::NoAnswer;  // e.g. port unreachable
        // Taken before the reply is examined, so that work does not count as travel time.
        const auto arrivedAt = system_clock::now();
        SntpReply reply;
        // A stray datagram that does not answer our request is skipped, not trusted.
        if (readSntpReply(answer, static_cast<std::size_t>(got), sent, reply) != SntpStatus::Ok) {
            // If nothing better follows, the caller learns that something did answer.
            failure = SntpStatus::BadReply;
            continue;
        }
        const NtpTimestamp arrived = toNtpTimestamp(arrivedAt);
        // Averaging cancels equal travel times. Sent at 100, received and answered at 111, back at
        // 102 gives (11 + 9) / 2 = 10, so the time is 112. Unequal travel times leave half their
        // difference as error.
        const double offset = (ntpDifference(reply.receive, sent) + ntpDifference(reply.transmit, arrived)) / 2;
        utcNow = arrivedAt + duration_cast<system_clock::duration>(duration<double>(offset));
        return SntpStatus::Ok;
    }
}

}  // namespace platform
