// Shared pieces of the music engine's tests: a private registry and temporary folder per test
// program, MP3 fixtures made with lame and sox at test time, synthetic frames, an engine context
// whose log is open, and receivers that record what the engine posts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/core/EngineContext.h"
#include "music/core/Event.h"

namespace musictest {

// A fresh temporary folder for this test program, with HOME and XDG_CONFIG_HOME pointing into it;
// removed when the program ends.
const std::string& TempDir();
std::string TempPath(const std::string& name);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
std::string ReadText(const std::string& path);

// An MP3 made by lame from a sox tone: `seconds` long, at the rate, channels and bit rate given.
// Cached per set of arguments within the test program.
std::string MakeMp3(double seconds, int rate, int channels, int kbps, const std::string& extraLameArgs = "");

// A steady sine of the given pitch, encoded by lame.
std::string MakeSineMp3(double seconds, int rate, int channels, int kbps, int hertz);

// The MP3 encoders songs are made with: the lame program, and ffmpeg's libmp3lame (whose tag
// frame differs from its audio frames in channel mode).
enum class Encoder { Lame, Ffmpeg };
const char* EncoderName(Encoder encoder);

// `count` tracks cut one after the other from one continuous tone, each encoded on its own by
// the encoder, as an album mixed without pauses is.
std::vector<std::string> MakeToneTracks(int count, double seconds, int rate, int channels, int kbps,
                                        Encoder encoder = Encoder::Lame);
// PCM as the mpg123 program decodes the file with its gapless trimming.
std::vector<int16_t> DecodeWithPlayer(const std::string& path);

// The ten-byte head of an ID3v2 tag of the version whose body is bodySize bytes (a syncsafe size).
std::vector<uint8_t> Id3v2Head(int version, uint8_t flags, uint32_t bodySize);
// An ID3v2 tag of the version around a "picture" of noise full of frame syncs, as a tagger
// writes cover art; a 2.4 tag may flag a footer after its body.
std::vector<uint8_t> TagWithPicture(int version, bool footer, size_t pictureBytes);

// One MPEG audio frame header (four bytes) and a frame of that header with a zero body.
std::vector<uint8_t> FrameHeader(int version, int layer, int kbps, int rate, bool mono, bool padding = false);
std::vector<uint8_t> ZeroFrame(int version, int layer, int kbps, int rate, bool mono);

// PCM as libmpg123 decodes the file (16-bit, with its gapless trimming).
std::vector<int16_t> DecodeWithLibrary(const std::string& path, int& rate, int& channels);

// A context with preferences, an open log (all categories) in the temporary folder, and the
// given event target.
struct TestContext {
    explicit TestContext(music::EventReceiver* target = nullptr);
    ~TestContext();
    std::string LogText() const;
    music::EngineContext context;
    std::string logPath;
};

// Records the events it receives (as an EventReceiver) and their types.
class EventRecorder : public music::EventReceiver {
public:
    int32_t AcceptEvent(std::unique_ptr<music::Event> event) override;
    // Waits until an event of the type has come (count times); false after the time-out.
    bool WaitFor(int32_t type, int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    int Count(int32_t type);
    std::vector<int32_t> Types();
    // The events themselves, under the recorder's lock.
    void Visit(const std::function<void(const music::Event&)>& visit);

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<music::Event>> events_;
};

// The same for a user interface of the player; it answers a quit request like the front end.
class UiRecorder : public music::UserInterface {
public:
    explicit UiRecorder(music::EventReceiver* player = nullptr) : player_(player) {}
    int32_t AcceptEvent(const music::Event& event) override;
    bool WaitFor(int32_t type, int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    int Count(int32_t type);
    std::vector<int32_t> Types();
    void SetPlayer(music::EventReceiver* player) { player_ = player; }
    // Elapsed seconds of the last time report, -1 before the first.
    int32_t LastElapsedSeconds();
    // The titles (locations) of the songs announced, in order.
    std::vector<std::string> Titles();

private:
    music::EventReceiver* player_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<int32_t> types_;
    int32_t lastElapsed_ = -1;
    std::vector<std::string> titles_;
};

// Points SDL's disk audio driver at the file, to be opened at the pace of a sound card.
void RecordDiskAudioTo(const std::string& path);

// A child process with its standard output sent to a file (or nowhere) and its errors nowhere;
// killed and reaped when it goes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::string& output = "/dev/null");
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool Started() const { return pid_ > 0; }
    void Kill();

private:
    int pid_ = 0;
};

// A private PulseAudio server with one null sink, "recorder", whose monitor records what is
// played. Use points XDG_RUNTIME_DIR and PULSE_SERVER of this process (and of its children) at
// the runtime folder; Start returns null when no server can run here.
class PulseServer {
public:
    static void Use(const std::string& runtimeFolder);
    static std::unique_ptr<PulseServer> Start();
    void Kill() { process_.Kill(); }
    // Some client's stream plays into the server.
    static bool SinkInputPlays();

private:
    PulseServer();
    ChildProcess process_;
};

// Waits (polling) until the condition holds; false after the time-out.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace musictest
