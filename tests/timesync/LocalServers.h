// Servers on 127.0.0.1 for the time-fetch tests: a web server with a script of answers, a
// server that accepts and never answers, and an SNTP server.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_servers {

// Answers request i with bodies[i] (the last body once they run out), under the status line's
// status ("200 OK" unless given). With holdAnswers set, each answer waits until release() (or
// ten seconds).
class HttpServer {
public:
    explicit HttpServer(std::vector<std::string> bodies, bool holdAnswers = false, std::string status = "200 OK");
    ~HttpServer();

    std::uint16_t port() const { return port_; }
    std::string hostSetting() const { return "127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }
    std::vector<std::string> requestLines() const;
    void release();

private:
    void serve();
    void answer(int client);

    std::vector<std::string> bodies_;
    bool hold_;
    std::string status_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<std::string> lines_;
    std::thread thread_;
};

// Listens but never accepts or answers: a fetch can only end by its time-out.
class SilentTcpServer {
public:
    SilentTcpServer();
    ~SilentTcpServer();
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
};

class SntpServer {
public:
    enum class Mode { Answer, KissOfDeath, Silent };
    SntpServer(Mode mode, std::chrono::seconds clockShift);
    ~SntpServer();

    std::uint16_t port() const { return port_; }
    int requests() const { return requests_; }

private:
    void serve();

    Mode mode_;
    std::chrono::seconds shift_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace testing_servers
