#include "platform/sound/SdlSoundDevice.h"

#include <SDL.h>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform {

namespace {
constexpr int kPullRounds = 8;
// A driver that waits a period's length between callbacks itself (the disk driver with its
// delay set) runs ahead of a card only by what its waits fall short of the period: a sleep for
// each such lead would wake the thread twice a period, where a card wakes it once.
constexpr auto kPaceSlack = std::chrono::milliseconds(15);
}  // namespace

SdlSoundDevice::SdlSoundDevice(RetryBackoff::Clock clock) : retry_(std::move(clock)) {}

SdlSoundDevice::~SdlSoundDevice() {
    if (!deviceId_ && !ready_) return;
    if (deviceId_) closeDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

bool SdlSoundDevice::open(const PcmFormat& primary, std::string& error) {
    std::lock_guard lock(openLock_);
    primary_ = primary;
    return openNow(error);
}

bool SdlSoundDevice::keepOpen() {
    // Lost, or wanted by a playing buffer when it could not be run.
    if (!lost() && (deviceId_ || ready_ || !wanted_)) return true;
    std::lock_guard lock(openLock_);
    std::string error;
    return openNow(error);
}

void SdlSoundDevice::started(SoundBuffer&) {
    std::lock_guard lock(openLock_);
    wanted_ = true;
    if (!ready_ || deviceId_) return;
    std::string error;
    if (openDevice(error))
        SDL_PauseAudioDevice(deviceId_, 0);
    else
        ready_ = false;  // keepOpen tries again when due
}

bool SdlSoundDevice::lost() const {
    const uint32_t id = deviceId_;
    return id && SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED;
}

bool SdlSoundDevice::openNow(std::string& error) {
    if (ready_ && !lost()) return true;
    if (!retry_.due()) {
        error = "no sound device yet";
        return false;
    }
    if (deviceId_) {
        wasLost_ = true;
        closeDevice();
    }
    ++attempts_;
    if (!openDevice(error)) {
        if (!retry_.failing()) {
            fprintf(stderr, "music: no sound device (%s); trying again after growing pauses, up to 30 s apart\n",
                    error.c_str());
            // The libraries would print their complaint at every try.
            snd_lib_error_set_handler(QuietAlsa);
        }
        retry_.failed();
        ready_ = false;
        return false;
    }
    ready_ = true;
    // A device that runs before a buffer plays gives the server a period of silence first, and
    // a server takes the next one late: until a buffer plays, the open is only a probe of the
    // device and its format. The non-real-time drivers write a file and stay open.
    if (!wanted_ && !paced_)
        closeDevice();
    else
        SDL_PauseAudioDevice(deviceId_, 0);
    if (wasLost_ || retry_.failing())
        fprintf(stderr, "music: sound device open again after %.1f s; playing on where it stopped\n",
                static_cast<double>(retry_.failingFor().count()) / 1000.0);
    wasLost_ = false;
    retry_.succeeded();
    return true;
}

bool SdlSoundDevice::openDevice(std::string& error) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(primary_.samplesPerSecond);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(primary_.channels);
    // 372 ms at 44.1 kHz: each period costs the callback thread a wake-up and the driver a write,
    // so fewer and longer ones are cheaper; a pause is still heard within one. The engine sizes
    // its ring and its marks from the period obtained.
    want.samples = kPeriodFrames;
    want.callback = &SdlSoundDevice::callback;
    want.userdata = this;
    const uint32_t id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!id) {
        error = SDL_GetError();
        // A server that comes later is looked for again by the next initialisation.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard feed(feedLock());
        device_.samplesPerSecond = static_cast<uint32_t>(have.freq);
        device_.channels = have.channels;
        device_.bitsPerSample = 16;
        periodFrames_ = have.samples;
        framesGiven_ = 0;
        const char* driver = SDL_GetCurrentAudioDriver();
        paced_ = driver && (strcmp(driver, "disk") == 0 || strcmp(driver, "dummy") == 0);
    }
    deviceId_ = id;
    return true;
}

void SdlSoundDevice::closeDevice() {
    // Without the feed lock: closing waits for the callback, which takes it.
    SDL_CloseAudioDevice(deviceId_);
    deviceId_ = 0;
    std::lock_guard feed(feedLock());
    // The next device may convert to another format.
    for (auto& [id, stream] : streams_) SDL_FreeAudioStream(stream);
    streams_.clear();
}

void SdlSoundDevice::callback(void* self, uint8_t* out, int length) {
    static_cast<SdlSoundDevice*>(self)->fill(out, static_cast<uint32_t>(length));
}

uint32_t SdlSoundDevice::periodBytes(const PcmFormat& format) const {
    return format.bytesLasting(periodFrames_, device_.samplesPerSecond);
}

void SdlSoundDevice::keepPace(uint32_t deviceBytes) {
    if (framesGiven_ == 0) start_ = std::chrono::steady_clock::now();
    const auto due = start_ + std::chrono::microseconds(framesGiven_ * 1000000 / device_.samplesPerSecond);
    if (due - std::chrono::steady_clock::now() > kPaceSlack) std::this_thread::sleep_until(due);
    framesGiven_ += deviceBytes / device_.bytesPerFrame();
}

_SDL_AudioStream* SdlSoundDevice::streamFor(const SoundBuffer& buffer) {
    auto found = streams_.find(buffer.id());
    if (found != streams_.end()) return found->second;
    const PcmFormat& format = buffer.format();
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(format.channels),
                                                 static_cast<int>(format.samplesPerSecond), AUDIO_S16SYS,
                                                 static_cast<Uint8>(device_.channels),
                                                 static_cast<int>(device_.samplesPerSecond));
    // A failed creation is not stored, so the next callback tries again.
    if (stream) streams_[buffer.id()] = stream;
    return stream;
}

// Detaching a buffer only takes it off the list; its stream is freed here, at the next callback,
// by comparing ids.
void SdlSoundDevice::dropStreamsOfRemovedBuffers() {
    for (auto it = streams_.begin(); it != streams_.end();) {
        const auto attached = std::find_if(buffers().begin(), buffers().end(),
                                           [&](const SoundBuffer* buffer) { return buffer->id() == it->first; });
        if (attached == buffers().end()) {
            SDL_FreeAudioStream(it->second);
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlSoundDevice::addToMix(const uint8_t* bytes, uint32_t length) {
    const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes);
    // No clamping yet: 30000 + 20000 stays 50000 in the 32-bit mix, and fill() limits it after the
    // gain.
    for (uint32_t i = 0; i < length / 2; ++i) mix_[i] += pcm[i];
}

void SdlSoundDevice::mixDirect(SoundBuffer& buffer, uint32_t length) {
    if (!buffer.isPlaying()) return;
    source_.resize(length);
    buffer.consume(source_.data(), length);
    addToMix(source_.data(), length);
}

void SdlSoundDevice::mixConverted(SoundBuffer& buffer, uint32_t length) {
    SDL_AudioStream* stream = streamFor(buffer);
    if (!stream) return;
    if (!buffer.isPlaying()) {
        SDL_AudioStreamClear(stream);
        return;
    }
    // Only what the stream lacks is taken from the ring: what the stream holds beyond a period
    // is past the play cursor but not heard yet, and is lost when the buffer stops.
    for (int round = 0; round < kPullRounds; ++round) {
        const int available = SDL_AudioStreamAvailable(stream);
        if (available >= static_cast<int>(length)) break;
        const uint32_t lacking = length - static_cast<uint32_t>(available);
        const uint32_t want = buffer.format().bytesLasting(lacking / device_.bytesPerFrame(), device_.samplesPerSecond);
        source_.resize(want);
        buffer.consume(source_.data(), want);
        SDL_AudioStreamPut(stream, source_.data(), static_cast<int>(want));
    }
    const int got = SDL_AudioStreamGet(stream, converted_.data(), static_cast<int>(length));
    if (got > 0) addToMix(converted_.data(), static_cast<uint32_t>(got));
}

bool SdlSoundDevice::copyAlone(uint8_t* out, uint32_t length) {
    // The size test comes first, so front() is never taken from an empty list.
    if (buffers().size() != 1 || gainFactor() != 1.0f) return false;
    SoundBuffer& buffer = *buffers().front();
    if (!(buffer.format() == device_)) return false;
    // A stopped buffer needs no test here, since consume() then writes silence.
    buffer.consume(out, length);
    return true;
}

void SdlSoundDevice::fill(uint8_t* out, uint32_t length) {
    if (paced_) keepPace(length);
    std::lock_guard lock(feedLock());
    if (lost()) {
        // Nothing is heard: the cursors wait for the device that comes back.
        memset(out, 0, length);
        return;
    }
    dropStreamsOfRemovedBuffers();
    if (copyAlone(out, length)) return;
    const uint32_t samples = length / 2;
    mix_.assign(samples, 0);
    converted_.resize(length);
    for (SoundBuffer* buffer : buffers()) {
        if (buffer->format() == device_)
            mixDirect(*buffer, length);
        else
            mixConverted(*buffer, length);
    }
    const float gain = gainFactor();
    int16_t* pcm = reinterpret_cast<int16_t*>(out);
    for (uint32_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(std::clamp<int32_t>(static_cast<int32_t>(mix_[i] * gain), -32768, 32767));
}

}  // namespace platform
