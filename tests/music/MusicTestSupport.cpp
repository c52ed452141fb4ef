/*
 * Supplies what the music tests share: sound files made with sox, lame and ffmpeg, hand-built tags
 * and frames, reference decoders, event recorders and helper processes. Files go to one temporary
 * folder, which TempDir creates on first use and which also redirects the home and configuration
 * folders. The recorders take events under a lock and wake waiting tests, whose waits count
 * everything since the start. For sound output, PulseServer::Use or RecordDiskAudioTo sets
 * environment variables that must be in place before the server or the audio device starts.
 */
#include "MusicTestSupport.h"

#include <mpg123.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <thread>

#include "music/prefs/Preferences.h"
#include "platform/sound/SdlSoundDevice.h"
#include "tests/support/TempFolder.h"

// POSIX leaves this declaration to the program. Children get the current environment through it,
// including the variables set further down.
extern char** environ;

namespace musictest {

namespace {

// Runs a program found on the PATH and waits for it to end. No shell is involved, so names with
// spaces need no quoting. It throws if the program cannot start, is killed by a signal or ends
// with a code other than 0, so a test never goes on with a half-made file.
void Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which outlives the call. The cast only suits the C
    // signature.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
}

int BitRateIndex(int version, int layer, int kbps) {
    static const int kMpeg1[3][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int kMpeg2[3][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    const int* row = version == 1 ? kMpeg1[layer - 1] : kMpeg2[layer - 1];
    // Starts at 1 because index 0 means free format. 128 kbps in MPEG-1 Layer III is index 9.
    // Versions 2 and 25 share the second table, and a rate that is not in the row throws.
    for (int i = 1; i < 15; ++i)
        if (row[i] == kbps) return i;
    throw std::invalid_argument("bit rate");
}

int RateIndex(int version, int rate) {
    // MPEG-2 halves the three base rates and 2.5 quarters them, with the index unchanged: 22050 is
    // 44100 / 2 and 11025 is 44100 / 4, both index 0.
    const int base = version == 1 ? 1 : version == 2 ? 2 : 4;
    const int rates[3] = {44100, 48000, 32000};
    for (int i = 0; i < 3; ++i)
        if (rates[i] / base == rate) return i;
    throw std::invalid_argument("rate");
}

}  // namespace

const std::string& TempDir() {
    // Lives as long as the test program; everything the program made goes with it.
    static const testsupport::TempFolder folder{testsupport::Redirect::Home | testsupport::Redirect::ConfigHome};
    return folder.path();
}

std::string TempPath(const std::string& name) { return TempDir() + "/" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Makes each distinct song once and returns the same path from then on, so callers must not change
// the file; they write altered copies elsewhere. The lock is held while encoding, which makes a
// second caller for the same song wait instead of writing it twice.
std::string MakeMp3(double seconds, int rate, int channels, int kbps, const std::string& extraLameArgs) {
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    const std::string key = std::to_string(seconds) + "_" + std::to_string(rate) + "_" + std::to_string(channels) +
                            "_" + std::to_string(kbps) + extraLameArgs;
    std::lock_guard guard(lock);
    if (auto found = made.find(key); found != made.end()) return found->second;
    // The number of finished songs serves as the file number. Entries are never removed, so no
    // finished song is overwritten.
    const std::string wav = TempPath("tone_" + std::to_string(made.size()) + ".wav");
    const std::string mp3 = TempPath("song_" + std::to_string(made.size()) + ".mp3");
    // A sweep, so every stretch of the song differs from every other.
    Run({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", wav, "synth",
         std::to_string(seconds), "sine", "200-2000", "gain", "-3"});
    std::vector<std::string> lame = {"lame", "--quiet", "-b", std::to_string(kbps), "--cbr"};
    // Passed as a single argument; it is not split at spaces.
    if (!extraLameArgs.empty()) lame.push_back(extraLameArgs);
    lame.push_back(wav);
    lame.push_back(mp3);
    Run(lame);
    made[key] = mp3;
    return mp3;
}

std::string MakeSineMp3(double seconds, int rate, int channels, int kbps, int hertz) {
    // Unlike MakeMp3 this keeps no list: each call makes a new file, and the atomic counter keeps
    // the names apart between threads.
    static std::atomic<int> made{0};
    const std::string stem = TempPath("sine_" + std::to_string(made++));
    Run({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", stem + ".wav", "synth",
         std::to_string(seconds), "sine", std::to_string(hertz), "gain", "-3"});
    Run({"lame", "--quiet", "-b", std::to_string(kbps), "--cbr", stem + ".wav", stem + ".mp3"});
    return stem + ".mp3";
}

const char* EncoderName(Encoder encoder) { return encoder == Encoder::Lame ? "lame" : "ffmpeg"; }

// Cuts one continuous tone into tracks, so each track's wave goes on exactly where the one before
// stopped, and a gap or overlap at a join can be told from the sound. The counter has no lock, so
// calls must not overlap.
std::vector<std::string> MakeToneTracks(int count, double seconds, int rate, int channels, int kbps, Encoder encoder) {
    static int made = 0;
    const std::string tone = TempPath("continuous_" + std::to_string(made) + ".wav");
    Run({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", tone, "synth",
         std::to_string(seconds * count), "sine", "330", "gain", "-3"});
    std::vector<std::string> tracks;
    for (int i = 0; i < count; ++i) {
        const std::string stem = TempPath("track_" + std::to_string(made) + "_" + std::to_string(i));
        // Start and length: with 0.5 seconds a track, track 1 starts at 0.5 and lasts 0.5.
        Run({"sox", tone, stem + ".wav", "trim", std::to_string(seconds * i), std::to_string(seconds)});
        if (encoder == Encoder::Lame)
            Run({"lame", "--quiet", "-b", std::to_string(kbps), "--cbr", stem + ".wav", stem + ".mp3"});
        else
            Run({"ffmpeg", "-loglevel", "error", "-y", "-i", stem + ".wav", "-c:a", "libmp3lame", "-b:a",
                 std::to_string(kbps) + "k", stem + ".mp3"});
        tracks.push_back(stem + ".mp3");
    }
    ++made;
    return tracks;
}

// Lets the mpg123 program write its samples to a raw file beside the song and reads them back.
// This reference does not share the process with the decoder under test.
std::vector<int16_t> DecodeWithPlayer(const std::string& path) {
    const std::string raw = path + ".gapless.raw";
    Run({"mpg123", "-q", "--gapless", "-O", raw, path});
    const std::vector<uint8_t> bytes = ReadFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The size is written with seven bits to a byte, highest first: 2048 becomes 00 00 10 00. It
// counts neither these ten bytes nor a footer, and bits above the 28th are dropped.
std::vector<uint8_t> Id3v2Head(int version, uint8_t flags, uint32_t bodySize) {
    return {'I',
            'D',
            '3',
            static_cast<uint8_t>(version),
            0,
            flags,
            static_cast<uint8_t>(bodySize >> 21 & 0x7F),
            static_cast<uint8_t>(bodySize >> 14 & 0x7F),
            static_cast<uint8_t>(bodySize >> 7 & 0x7F),
            static_cast<uint8_t>(bodySize & 0x7F)};
}

// A tag of the given ID3v2 version around a "picture" of noise full of frame syncs, as a
// tagger writes cover art; a 2.4 tag may flag a footer after its body.
std::vector<uint8_t> TagWithPicture(int version, bool footer, size_t pictureBytes) {
    const std::vector<uint8_t> sync = FrameHeader(1, 3, 128, 44100, false);
    std::vector<uint8_t> picture(pictureBytes);
    uint32_t noise = 12345;
    for (size_t i = 0; i < picture.size(); ++i) {
        // The unsigned arithmetic wraps by design. With a fixed start value the noise is the same
        // in each run, and the upper bits are used because the low ones of such a generator repeat
        // quickly.
        noise = noise * 1103515245 + 12345;
        picture[i] = static_cast<uint8_t>(noise >> 16);
    }
    // The headers stand 97 bytes apart while each announces a frame of 417 bytes, which is no
    // multiple of 97. They look real one by one but do not form a chain of frames.
    for (size_t at = 0; at + 4 <= picture.size(); at += 97) memcpy(&picture[at], sync.data(), 4);
    const uint32_t size = static_cast<uint32_t>(picture.size());
    std::vector<uint8_t> tag = Id3v2Head(version, footer ? 0x10 : 0, size);
    tag.insert(tag.end(), picture.begin(), picture.end());
    if (footer) {
        // The footer repeats the head with its letters reversed. It is built as a separate copy
        // because inserting a vector's own range into itself is not allowed.
        std::vector<uint8_t> closing(tag.begin(), tag.begin() + 10);
        closing[0] = '3', closing[1] = 'D', closing[2] = 'I';
        tag.insert(tag.end(), closing.begin(), closing.end());
    }
    return tag;
}

std::vector<uint8_t> FrameHeader(int version, int layer, int kbps, int rate, bool mono, bool padding) {
    const int versionBits = version == 1 ? 3 : version == 2 ? 2 : 0;
    const int layerBits = 4 - layer;
    return {0xFF, static_cast<uint8_t>(0xE0 | versionBits << 3 | layerBits << 1 | 1),
            static_cast<uint8_t>(BitRateIndex(version, layer, kbps) << 4 | RateIndex(version, rate) << 2 |
                                 (padding ? 2 : 0)),
            static_cast<uint8_t>(mono ? 0xC0 : 0x00)};
}

std::vector<uint8_t> ZeroFrame(int version, int layer, int kbps, int rate, bool mono) {
    std::vector<uint8_t> frame = FrameHeader(version, layer, kbps, rate, mono);
    size_t bytes;
    if (layer == 1)
        bytes = 12 * kbps * 1000 / rate * 4;
    else
        bytes = (layer == 3 && version != 1 ? 72 : 144) * kbps * 1000 / rate;
    frame.resize(bytes, 0);
    return frame;
}

// Decodes the file inside this process and reports its rate and channels. If it cannot be opened,
// the result is empty and both outputs keep the caller's values.
std::vector<int16_t> DecodeWithLibrary(const std::string& path, int& rate, int& channels) {
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    // The library's own gapless trimming, by the LAME extension, as the engine trims.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears all output formats, then allows only 16-bit samples at the listed rates, so the
    // buffer can be read as int16_t below.
    mpg123_format_none(handle);
    for (long r : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(handle, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::vector<int16_t> pcm;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        long r = 0;
        int c = 0, encoding = 0;
        mpg123_getformat(handle, &r, &c, &encoding);
        rate = static_cast<int>(r);
        channels = c;
        unsigned char buffer[16384];
        size_t done = 0;
        int result;
        // The last call can return samples together with the end mark, so `done` keeps the loop
        // alive for them. A change of format is no end either. Any other result leaves the loop
        // after its samples are taken.
        while ((result = mpg123_read(handle, buffer, sizeof buffer, &done)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT || done > 0) {
            const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
            pcm.insert(pcm.end(), samples, samples + done / 2);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
        }
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return pcm;
}

TestContext::TestContext(music::EventReceiver* target) {
    static int serial = 0;
    // Must come before the preferences are created: it redirects the home and configuration
    // folders, so a test does not touch the user's own settings.
    TempDir();
    // Process number and serial keep the logs apart, both between test programs and between
    // contexts in one program.
    logPath = TempPath("engine_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + ".log");
    context.prefs = std::make_unique<music::Preferences>();
    context.log = std::make_unique<music::LogFile>(logPath);
    context.log->Open(0x1F);
    // Held as a plain pointer, so the receiver has to outlive this context.
    context.target = target;
}

TestContext::~TestContext() = default;

std::string TestContext::LogText() const { return ReadText(logPath); }

// Takes over the event and keeps it until the recorder goes, so tests can look at it later. The
// waiters are woken after the lock is released, so they need not wait for it again.
int32_t EventRecorder::AcceptEvent(std::unique_ptr<music::Event> event) {
    {
        std::lock_guard guard(lock_);
        events_.push_back(std::move(event));
    }
    arrived_.notify_all();
    return 0;
}

// Counts all events of the type since the recorder was made, not only new ones. It returns at once
// if enough are already there and false when the time runs out.
bool EventRecorder::WaitFor(int32_t type, int count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, timeout, [&] {
        int seen = 0;
        for (const auto& event : events_) seen += event && event->Type() == type;
        return seen >= count;
    });
}

int EventRecorder::Count(int32_t type) {
    std::lock_guard guard(lock_);
    int seen = 0;
    for (const auto& event : events_) seen += event && event->Type() == type;
    return seen;
}

std::vector<int32_t> EventRecorder::Types() {
    std::lock_guard guard(lock_);
    std::vector<int32_t> types;
    // A null event keeps its place in the list as -1.
    for (const auto& event : events_) types.push_back(event ? event->Type() : -1);
    return types;
}

void EventRecorder::Visit(const std::function<void(const music::Event&)>& visit) {
    std::lock_guard guard(lock_);
    for (const auto& event : events_)
        if (event) visit(*event);
}

// The event is only lent for the call, so the type, time and title are copied out of it.
int32_t UiRecorder::AcceptEvent(const music::Event& event) {
    {
        std::lock_guard guard(lock_);
        types_.push_back(event.Type());
        if (event.Type() == music::kEvent_TimeInfo)
            lastElapsed_ = static_cast<const music::TimeInfoEvent&>(event).seconds;
        if (event.Type() == music::kEvent_MediaInfo)
            titles_.emplace_back(static_cast<const music::MediaInfoEvent&>(event).title);
    }
    arrived_.notify_all();
    // Answers a quit request the way a user interface would. This happens after the lock is
    // released, so the player may send further events to this recorder without blocking on it.
    if (event.Type() == music::kEvent_QuitRequest && player_)
        player_->AcceptEvent(std::make_unique<music::Event>(music::kEvent_QuitAck));
    return 0;
}

// Starts the program without waiting for it. Its output goes to the given file, emptied first, and
// its error messages are dropped. A failed start leaves pid_ at 0.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    pid_ = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 ? pid : 0;
    posix_spawn_file_actions_destroy(&actions);
}

void ChildProcess::Kill() {
    // Makes a second call harmless. The check matters, because kill with process number 0 would
    // hit the whole process group, the tests included.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Collects the ended child, which would otherwise stay behind as a zombie.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

namespace {
// Runs the command through the shell and returns what it prints. A command that fails without
// printing gives an empty text, so callers judge by content.
std::string OutputOf(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char chunk[512];
        for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
        pclose(pipe);
    }
    return text;
}
}  // namespace

// Points this process and its later children at a server socket inside the folder. Call it before
// Start, so that the server, pactl and the player all meet at the same place.
void PulseServer::Use(const std::string& runtimeFolder) {
    mkdir(runtimeFolder.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + runtimeFolder + "/pulse/native").c_str(), 1);
}

// The server stays in the foreground, so the child's process number is the server's own and
// killing it works. It loads no default setup, only a null sink in place of a sound card and the
// local socket, and does not quit when idle.
PulseServer::PulseServer()
    : process_({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "-L",
                "module-null-sink sink_name=recorder rate=44100 channels=2", "-L", "module-native-protocol-unix"}) {}

std::unique_ptr<PulseServer> PulseServer::Start() {
    std::unique_ptr<PulseServer> server(new PulseServer);
    // A started process may not accept connections yet, so pactl is asked until it names the
    // server. After 20 seconds the result is null, and the server object is destroyed on return.
    const bool answers = server->process_.Started() &&
                         WaitUntil([] { return OutputOf("pactl info").find("Server Name") != std::string::npos; },
                                   std::chrono::seconds(20));
    return answers ? std::move(server) : nullptr;
}

bool PulseServer::SinkInputPlays() { return !OutputOf("pactl list short sink-inputs").empty(); }

void RecordDiskAudioTo(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // The driver waits about a period between callbacks, as a card would have it wait, and the
    // device's pacing only makes up what those waits fall short.
    setenv("SDL_DISKAUDIODELAY", std::to_string(platform::SdlSoundDevice::kPeriodFrames * 1000 / 44100).c_str(), 1);
}

std::vector<std::string> UiRecorder::Titles() {
    std::lock_guard guard(lock_);
    return titles_;
}

bool UiRecorder::WaitFor(int32_t type, int count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, timeout, [&] {
        int seen = 0;
        for (int32_t t : types_) seen += t == type;
        return seen >= count;
    });
}

int UiRecorder::Count(int32_t type) {
    std::lock_guard guard(lock_);
    int seen = 0;
    for (int32_t t : types_) seen += t == type;
    return seen;
}

int32_t UiRecorder::LastElapsedSeconds() {
    std::lock_guard guard(lock_);
    return lastElapsed_;
}

std::vector<int32_t> UiRecorder::Types() {
    std::lock_guard guard(lock_);
    return types_;
}

// Asks the condition before looking at the clock, so one that already holds succeeds even with a
// timeout of zero. A slow condition is not interrupted and can stretch the wait beyond the
// timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace musictest
