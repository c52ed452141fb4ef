// A private PulseAudio server for one test, whose only output is a null sink, and a recording of
// what reaches that sink (its monitor, silence included). The sink is one loaded by name, as a
// user may, or (NoCard) the one PulseAudio makes for itself when it finds no sound card. While it lives PULSE_SERVER names it,
// so GStreamer's automatic output in this process plays into it; the server and the recorder are
// ended by their process ids when it goes.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace mediatest {

class PulseNullSink {
public:
    static constexpr int kRate = 22050;

    enum class Sink { Named, NoCard };

    explicit PulseNullSink(std::string folder, Sink sink = Sink::Named)
        : folder_(std::move(folder)),
          server_("unix:" + folder_ + "/native"),
          sinkName_(sink == Sink::Named ? "heard" : "auto_null") {
        daemon_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                         "module-native-protocol-unix auth-anonymous=1 socket=" + folder_ + "/native", "-L",
                         sink == Sink::Named ? "module-null-sink sink_name=heard" : "module-always-sink"},
                        "/dev/null");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!answers()) {
            if (std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ready_ = true;
        ::setenv("PULSE_SERVER", server_.c_str(), 1);
    }
    ~PulseNullSink() {
        ::unsetenv("PULSE_SERVER");
        stopRecording();
        end(daemon_);
    }
    PulseNullSink(const PulseNullSink&) = delete;
    PulseNullSink& operator=(const PulseNullSink&) = delete;

    bool ready() const { return ready_; }
    const std::string& server() const { return server_; }

    void startRecording() {
        recorder_ = spawn({"parec", "--server=" + server_, "-d", sinkName_ + ".monitor", "--format=s16le",
                           "--channels=1", "--rate=" + std::to_string(kRate), "--latency-msec=20"},
                          recordingPath());
    }
    void stopRecording() { end(recorder_); }

    // What the sink received so far, 16-bit mono at kRate.
    std::vector<int16_t> samples() const {
        std::ifstream in(recordingPath(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> out(bytes.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        return out;
    }

private:
    std::string recordingPath() const { return folder_ + "/heard.raw"; }

    bool answers() const {
        const std::string command = "pactl --server=" + server_ + " info >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    pid_t spawn(const std::vector<std::string>& args, const std::string& output) const {
        pid_t pid = ::fork();
        if (pid != 0) return pid;
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        if (std::freopen(output.c_str(), "w", stdout) == nullptr) ::_exit(126);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }

    static void end(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    std::string folder_;
    std::string server_;
    std::string sinkName_;
    pid_t daemon_ = -1;
    pid_t recorder_ = -1;
    bool ready_ = false;
};

// The loudest sample between two times, in seconds from the start of the samples.
inline int peak(const std::vector<int16_t>& samples, double from, double to) {
    int highest = 0;
    for (size_t i = static_cast<size_t>(from * PulseNullSink::kRate);
         i < samples.size() && i < to * PulseNullSink::kRate; ++i)
        highest = std::max(highest, std::abs(static_cast<int>(samples[i])));
    return highest;
}

}  // namespace mediatest
