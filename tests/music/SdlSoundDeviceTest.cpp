// The SDL sound device on SDL's disk driver: the file it writes holds exactly what was played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "MusicTestSupport.h"
#include "platform/sound/SdlSoundDevice.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A ring of whole periods of a sine, so it loops without a seam.
void FillWithSine(platform::SoundBuffer& buffer, double hertz) {
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    ASSERT_EQ(buffer.lock(0, buffer.size(), &first, &firstBytes, &second, &secondBytes), platform::SoundStatus::Ok);
    int16_t* pcm = static_cast<int16_t*>(first);
    const uint32_t channels = buffer.format().channels;
    for (uint32_t frame = 0; frame < firstBytes / 2 / channels; ++frame)
        for (uint32_t c = 0; c < channels; ++c)
            pcm[frame * channels + c] =
                static_cast<int16_t>(12000 * std::sin(2 * kPi * hertz * frame / buffer.format().samplesPerSecond));
    buffer.unlock(first, firstBytes, second, secondBytes);
}

// Waits until the buffer's play cursor has gone past `bytes` (the ring is longer than that).
bool PlayedPast(const platform::SoundBuffer& buffer, uint32_t bytes) {
    return musictest::WaitUntil([&] { return buffer.currentPosition() >= bytes; }, std::chrono::seconds(20));
}

// Frequency of the left channel over the loud part of a 16-bit stereo recording, by its rising
// zero crossings.
double LoudFrequency(const std::vector<uint8_t>& recording, uint32_t rate) {
    std::vector<int16_t> left;
    for (size_t at = 0; at + 4 <= recording.size(); at += 4) {
        int16_t sample = 0;
        memcpy(&sample, &recording[at], 2);
        left.push_back(sample);
    }
    size_t begin = 0, end = left.size();
    while (begin < end && std::abs(left[begin]) < 1000) ++begin;
    while (end > begin && std::abs(left[end - 1]) < 1000) --end;
    // Leave the edges, where the converter starts and stops.
    begin += rate / 50;
    end = end > rate / 50 ? end - rate / 50 : 0;
    if (end <= begin + rate / 10) return 0;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) crossings += left[i - 1] < 0 && left[i] >= 0;
    return crossings * static_cast<double>(rate) / static_cast<double>(end - begin);
}

// A buffer made just after another was destroyed often gets the same address; it must still get
// its own converter, or an 8 kHz song plays at the 44.1 kHz song's rate.
TEST(SdlSoundDeviceTest, ABufferInTheOldOnesPlaceGetsItsOwnConverter) {
    const std::string recorded = musictest::TempPath("device.raw");
    musictest::RecordDiskAudioTo(recorded);
    uint32_t rate = 0;
    {
        platform::SdlSoundDevice device;
        std::string error;
        ASSERT_TRUE(device.open({2, 44100, 16}, error)) << error;
        ASSERT_EQ(device.deviceFormat(), (platform::PcmFormat{2, 44100, 16}));
        rate = device.deviceFormat().samplesPerSecond;
        std::unique_ptr<platform::SoundBuffer> first = device.createBuffer({2, 44100, 16}, 44100 * 4);
        ASSERT_TRUE(first);
        first->play();
        ASSERT_TRUE(PlayedPast(*first, 4410 * 4));
        first.reset();
        std::unique_ptr<platform::SoundBuffer> second = device.createBuffer({1, 8000, 16}, 8000 * 2);
        ASSERT_TRUE(second);
        FillWithSine(*second, 400);
        second->play();
        ASSERT_TRUE(PlayedPast(*second, 8000));
        second->stop();
    }
    EXPECT_NEAR(LoudFrequency(musictest::ReadFile(recorded), rate), 400, 20);
}

// Seconds from the first to the last loud sample of the left channel of a 16-bit stereo recording.
double LoudSpanSeconds(const std::vector<uint8_t>& recording, uint32_t rate) {
    long first = -1, last = -1;
    for (size_t at = 0; at + 4 <= recording.size(); at += 4) {
        int16_t sample = 0;
        memcpy(&sample, &recording[at], 2);
        if (std::abs(sample) <= 1000) continue;
        if (first < 0) first = static_cast<long>(at / 4);
        last = static_cast<long>(at / 4);
    }
    return first < 0 ? 0 : static_cast<double>(last - first) / rate;
}

// What the play cursor of a converted buffer has passed is heard even when the buffer stops at
// once: the converter holds no more of the ring than it needs, so a stop loses next to nothing.
TEST(SdlSoundDeviceTest, AConvertedBufferStoppedAfterItsCursorPassedASoundHasPlayedAllOfIt) {
    const std::string recorded = musictest::TempPath("converted.raw");
    musictest::RecordDiskAudioTo(recorded);
    uint32_t rate = 0;
    {
        platform::SdlSoundDevice device;
        std::string error;
        ASSERT_TRUE(device.open({2, 44100, 16}, error)) << error;
        rate = device.deviceFormat().samplesPerSecond;
        // Half a second of sound at the start of a two-second ring, silence after it.
        std::unique_ptr<platform::SoundBuffer> buffer = device.createBuffer({1, 22050, 16}, 2 * 22050 * 2);
        ASSERT_TRUE(buffer);
        FillWithSine(*buffer, 400);
        void *first = nullptr, *second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        ASSERT_EQ(buffer->lock(11025 * 2, 3 * 11025 * 2, &first, &firstBytes, &second, &secondBytes),
                  platform::SoundStatus::Ok);
        memset(first, 0, firstBytes);
        buffer->unlock(first, firstBytes, second, secondBytes);
        buffer->play();
        ASSERT_TRUE(PlayedPast(*buffer, 11025 * 2));
        buffer->stop();
    }
    EXPECT_NEAR(LoudSpanSeconds(musictest::ReadFile(recorded), rate), 0.5, 0.02);
}

// A buffer in the device's own format goes to the device sample for sample.
TEST(SdlSoundDeviceTest, TheDevicesOwnFormatPassesUnchanged) {
    const std::string recorded = musictest::TempPath("direct.raw");
    musictest::RecordDiskAudioTo(recorded);
    std::vector<uint8_t> ring;
    {
        platform::SdlSoundDevice device;
        std::string error;
        ASSERT_TRUE(device.open({2, 44100, 16}, error)) << error;
        std::unique_ptr<platform::SoundBuffer> buffer = device.createBuffer(device.deviceFormat(), 44100 * 4);
        ASSERT_TRUE(buffer);
        FillWithSine(*buffer, 441);
        void *first = nullptr, *second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        ASSERT_EQ(buffer->lock(0, buffer->size(), &first, &firstBytes, &second, &secondBytes),
                  platform::SoundStatus::Ok);
        ring.assign(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + firstBytes);
        buffer->unlock(first, firstBytes, second, secondBytes);
        buffer->play();
        ASSERT_TRUE(PlayedPast(*buffer, 22050 * 4));
        buffer->stop();
    }
    const std::vector<uint8_t> played = musictest::ReadFile(recorded);
    // Silence comes first, until the buffer was made; then the ring from its first sample.
    size_t start = 0;
    while (start + 4 <= played.size() && memcmp(&played[start], &ring[4], 4) != 0) start += 4;
    ASSERT_GE(start, 4u);
    start -= 4;
    ASSERT_GE(played.size(), start + 22050 * 4);
    EXPECT_EQ(memcmp(&played[start], ring.data(), 22050 * 4), 0);
}

}  // namespace

namespace {

using std::chrono::milliseconds;

struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    platform::RetryBackoff::Clock clock() {
        return [this] { return now; };
    }
};

TEST(RetryBackoffTest, PausesDoubleFromHalfASecondToThirtyAndASuccessStartsOver) {
    ManualClock time;
    platform::RetryBackoff retry(time.clock());
    EXPECT_TRUE(retry.due());
    const int pauses[] = {500, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int pause : pauses) {
        retry.failed();
        time.now += milliseconds(pause - 1);
        EXPECT_FALSE(retry.due()) << pause;
        time.now += milliseconds(1);
        EXPECT_TRUE(retry.due()) << pause;
    }
    EXPECT_EQ(retry.failingFor(), milliseconds(91500));
    retry.succeeded();
    EXPECT_FALSE(retry.failing());
    retry.failed();
    time.now += milliseconds(500);
    EXPECT_TRUE(retry.due());
}

// With no sound device at all (ALSA with a configuration that defines none), SDL is asked only when the retry is due, the
// engine says so in one line, and the library's complaint is not repeated.
TEST(SdlSoundDeviceTest, WithoutADeviceTheRetriesBackOffQuietly) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    const std::string noDevices = musictest::TempPath("no-devices.conf");
    musictest::WriteFile(noDevices, {});
    setenv("ALSA_CONFIG_PATH", noDevices.c_str(), 1);
    ManualClock time;
    platform::SdlSoundDevice device(time.clock());
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_FALSE(device.open({2, 44100, 16}, error));
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("music: no sound device ("), std::string::npos) << first;
    testing::internal::CaptureStderr();
    // 40 s of a writer asking ten times a second.
    for (int tenth = 0; tenth < 400; ++tenth) {
        time.now += milliseconds(100);
        EXPECT_FALSE(device.open({2, 44100, 16}, error));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // At 0, 0.5, 1.5, 3.5, 7.5, 15.5 and 31.5 s.
    EXPECT_EQ(device.attempts(), 7);
    unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
