/*
 * Checks that sounding the alarm sends a usage request to the configured host while the window
 * keeps handling events. A small server listens on a loopback port, the test stores its address as
 * StatsHost, sounds the alarm and then reads the first line of the request. The server has to
 * exist before the setting is written, because its port is known only after binding.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>

#include "AlarmFixture.h"

namespace dawnbell::test {
namespace {

// One HTTP exchange on 127.0.0.1: keeps the request's first line and answers 200.
class OneShotServer {
public:
    OneShotServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which asks the system for a free one; getsockname reads the chosen
        // number back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~OneShotServer() { ::close(fd_); }
    int port() const { return port_; }

    // Serves one request while the window keeps running; false when none came in time.
    bool serve(std::string& requestLine) {
        // Polls without blocking and lets Qt events run in between, up to 200 rounds of 50 ms,
        // because the request needs this thread's event loop.
        for (int waited = 0; waited < 10000; waited += 50) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1) break;
            QTest::qWait(50);
        }
        // Tells a waiting connection from a loop that ran out, so accept is not called with
        // nothing to accept.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        int client = ::accept(fd_, nullptr, nullptr);
        char buffer[2048];
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        std::string request(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        requestLine = request.substr(0, request.find("\r\n"));
        const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
        ::send(client, reply, sizeof reply - 1, 0);
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

using UsagePings = AlarmFixture;

TEST_F(UsagePings, TheAlarmPingsTheNamedHostWithoutHoldingTheWindow) {
    OneShotServer server;
    storeLaterRun(makeTone("wake", 0.5));
    store.WriteSetting("StatsHost", "127.0.0.1:" + std::to_string(server.port()));
    Form1& main = start(false, true);
    state.AlarmArmed = true;
    main.SoundAlarm();
    ASSERT_TRUE(state.AlarmRinging);
    std::string requestLine;
    ASSERT_TRUE(server.serve(requestLine));
    EXPECT_EQ(requestLine, "GET /hit?act=run HTTP/1.1");
}

}  // namespace
}  // namespace dawnbell::test
