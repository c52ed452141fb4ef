/*
 * Plays web and SNTP servers on the loopback address, so that fetching code runs against real
 * sockets. HttpServer and SntpServer bind in the constructor and then start one thread, which
 * polls with a 50 ms limit so that it soon sees stop_ once the destructor sets it. The test thread
 * reads request counts while that thread runs, so the counters are atomic; the request lines and
 * the release flag are guarded by mutex_. Clients are served one after another, so a held answer
 * also delays those behind it.
 */
#include "LocalServers.h"

#include "platform/net/Sntp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testing_servers {
namespace {

// Binding with port 0 lets the kernel pick a free port, so parallel test runs don't collide;
// getsockname then reads back which one it was. The port is stored only on success.
int boundSocket(int type, std::uint16_t& port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    if (type == SOCK_STREAM && ::listen(fd, 16) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
    return fd;
}

bool waitReadable(int fd, int milliseconds) {
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) > 0;
}

void writeAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

HttpServer::HttpServer(std::vector<std::string> bodies, bool holdAnswers, std::string status)
    : bodies_(std::move(bodies)), hold_(holdAnswers), status_(std::move(status)) {
    listener_ = boundSocket(SOCK_STREAM, port_);
    thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
    stop_ = true;
    // Wakes an answer still held in answer(); otherwise join() could wait out its ten seconds. The
    // listener is closed only after the thread that polls it has ended.
    release();
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> HttpServer::requestLines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void HttpServer::release() {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
    released_.notify_all();
}

void HttpServer::serve() {
    while (!stop_) {
        if (!waitReadable(listener_, 50)) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        answer(client);
        ::close(client);
    }
}

void HttpServer::answer(int client) {
    std::string request;
    char chunk[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && waitReadable(client, 5000)) {
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        request.append(chunk, static_cast<std::size_t>(n));
    }
    const int index = requests_++;
    {
        std::unique_lock lock(mutex_);
        lines_.push_back(request.substr(0, request.find("\r\n")));
        // wait_for gives up the mutex while it waits, so requestLines() and release() can run
        // meanwhile. The flag stays set, so answers after the first release() aren't held.
        if (hold_) released_.wait_for(lock, std::chrono::seconds(10), [this] { return isReleased_; });
    }
    // With two bodies, requests 0, 1 and 2 get bodies 0, 1 and 1; with none, the body is empty.
    const std::string& body = bodies_.empty() ? std::string()
                                              : bodies_[std::min<std::size_t>(index, bodies_.size() - 1)];
    writeAll(client, "HTTP/1.0 " + status_ + "\r\nContent-Type: text/html\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// The kernel completes the handshake for a listening socket, so a client connects and then waits
// for data that never comes.
SilentTcpServer::SilentTcpServer() { listener_ = boundSocket(SOCK_STREAM, port_); }

SilentTcpServer::~SilentTcpServer() { ::close(listener_); }

SntpServer::SntpServer(Mode mode, std::chrono::seconds clockShift) : mode_(mode), shift_(clockShift) {
    socket_ = boundSocket(SOCK_DGRAM, port_);
    thread_ = std::thread([this] { serve(); });
}

SntpServer::~SntpServer() {
    stop_ = true;
    thread_.join();
    ::close(socket_);
}

void SntpServer::serve() {
    while (!stop_) {
        if (!waitReadable(socket_, 50)) continue;
        std::uint8_t request[128];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(socket_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 48) continue;
        ++requests_;
        if (mode_ == Mode::Silent) continue;
        std::uint8_t reply[48]{};
        // Leap indicator 0, version 4, mode 4 (server): 0x24. A stratum of 0 in the next byte is
        // what marks a kiss of death.
        reply[0] = (0 << 6) | (4 << 3) | 4;
        reply[1] = mode_ == Mode::KissOfDeath ? 0 : 2;
        std::memcpy(reply + 24, request + 40, 8);  // originate := the client's transmit
        const auto stamp = platform::toNtpTimestamp(std::chrono::system_clock::now() + shift_);
        for (int i = 0; i < 8; ++i) {
            reply[32 + i] = static_cast<std::uint8_t>(stamp >> (56 - 8 * i));
            reply[40 + i] = reply[32 + i];
        }
        ::sendto(socket_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

}  // namespace testing_servers
