// The whole engine on SDL's disk audio driver: the file it writes holds exactly what was played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "platform/sound/SdlSoundDevice.h"

using namespace music;

namespace {

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Position of `run` in `haystack` at or after `from`, -1 when absent.
long Find(const std::vector<int16_t>& haystack, const int16_t* run, size_t length, size_t from) {
    for (size_t i = from; i + length <= haystack.size(); ++i)
        if (haystack[i] == run[0] && memcmp(&haystack[i], run, length * 2) == 0) return static_cast<long>(i);
    return -1;
}

// First and last sample index (of one channel) louder than the threshold.
std::pair<long, long> LoudSpan(const std::vector<int16_t>& samples, size_t begin, size_t end, int channels) {
    long first = -1, last = -1;
    for (size_t i = begin; i + channels <= end; i += channels)
        if (std::abs(samples[i]) > 1000) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    return {first / channels, last / channels};
}

TEST(EndToEndTest, AListOfTwoSongsPlaysInALoopThroughTheDiskDriver) {
    const std::string first = musictest::MakeMp3(2.0, 44100, 2, 128);
    const std::string second = musictest::MakeMp3(1.5, 22050, 1, 64);
    const std::string recorded = musictest::TempPath("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    int rate = 0, channels = 0;
    const std::vector<int16_t> firstPcm = musictest::DecodeWithLibrary(first, rate, channels);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(channels, 2);
    const std::vector<int16_t> secondPcm = musictest::DecodeWithLibrary(second, rate, channels);
    ASSERT_EQ(rate, 22050);
    ASSERT_EQ(channels, 1);

    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(first + '\0' + second + '\0' + '\0', device);
        musictest::UiRecorder ui(frontEnd->player());  // answers the quit request too
        frontEnd->player()->AddUserInterface(&ui);
        ASSERT_TRUE(ui.WaitFor(kEvent_SongEnded, 2, std::chrono::seconds(60)));
        ASSERT_TRUE(ui.WaitFor(kEvent_MediaInfo, 1));
        ASSERT_TRUE(ui.WaitFor(kEvent_TimeInfo, 1));
        // Let the first song play again for a while.
        const int before = ui.Count(kEvent_TimeInfo);
        ASSERT_TRUE(musictest::WaitUntil([&] { return ui.Count(kEvent_TimeInfo) > before + 40; }));
        EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
        ASSERT_EQ(device.deviceFormat().samplesPerSecond, 44100u);
        ASSERT_EQ(device.deviceFormat().channels, 2u);
        delete frontEnd;
    }
    const std::vector<int16_t> played = Samples(musictest::ReadFile(recorded));

    // The first song, every sample of it as libmpg123 decodes it, in one unbroken run.
    size_t loud = 0;
    while (loud < firstPcm.size() && std::abs(firstPcm[loud]) < 1000) ++loud;
    ASSERT_LT(loud + 256, firstPcm.size());
    const long signature = Find(played, &firstPcm[loud], 256, 0);
    ASSERT_GE(signature, 0) << "the first song is not in the recording";
    const long start = signature - static_cast<long>(loud);
    ASSERT_GE(start, 0);
    ASSERT_LE(start + firstPcm.size(), played.size());
    EXPECT_EQ(memcmp(&played[start], firstPcm.data(), firstPcm.size() * 2), 0) << "the first song was not played whole";

    // The list starts again after the second song.
    const size_t firstEnd = start + firstPcm.size();
    const long again = Find(played, &firstPcm[loud], 256, firstEnd);
    ASSERT_GT(again, 0) << "the list did not start again";
    const size_t secondEnd = static_cast<size_t>(again) - loud;

    // The second song, converted to 44.1 kHz stereo, has its true length within one block.
    const auto [recordedFirst, recordedLast] = LoudSpan(played, firstEnd, secondEnd, 2);
    const auto [trueFirst, trueLast] = LoudSpan(secondPcm, 0, secondPcm.size(), 1);
    ASSERT_GE(recordedFirst, 0);
    const double recordedSeconds = (recordedLast - recordedFirst) / 44100.0;
    const double trueSeconds = (trueLast - trueFirst) / 22050.0;
    EXPECT_NEAR(recordedSeconds, trueSeconds, 576.0 / 22050.0);
}

// Three tracks cut from one tone and encoded apart come out as one unbroken run: each trimmed
// to its own samples as the mpg123 program trims it, and joined with nothing between.
TEST(EndToEndTest, TracksOfOneToneJoinWithoutAGap) {
    const std::vector<std::string> tracks = musictest::MakeToneTracks(3, 1.0, 44100, 2, 128);
    std::vector<int16_t> joined;
    for (const std::string& track : tracks) {
        const std::vector<int16_t> pcm = musictest::DecodeWithPlayer(track);
        ASSERT_FALSE(pcm.empty());
        joined.insert(joined.end(), pcm.begin(), pcm.end());
    }
    const std::string recorded = musictest::TempPath("gapless.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(tracks[0] + '\0' + tracks[1] + '\0' + tracks[2] + '\0' + '\0', device);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        ASSERT_TRUE(ui.WaitFor(kEvent_SongEnded, 3, std::chrono::seconds(60)));
        EXPECT_EQ(ui.Count(kEvent_SongEnded), 3);  // once per song
        EXPECT_TRUE(ui.WaitFor(kEvent_MediaInfo, 4));
        EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
        delete frontEnd;
    }
    const std::vector<int16_t> played = Samples(musictest::ReadFile(recorded));
    size_t loud = 0;
    while (loud < joined.size() && std::abs(joined[loud]) < 1000) ++loud;
    ASSERT_LT(loud + 256, joined.size());
    const long signature = Find(played, &joined[loud], 256, 0);
    ASSERT_GE(signature, static_cast<long>(loud)) << "the first track is not in the recording";
    const size_t start = static_cast<size_t>(signature) - loud;
    ASSERT_LE(start + joined.size(), played.size()) << "the recording ends before the third track";
    size_t worst = 0, at = 0;
    for (size_t i = 0; i < joined.size(); ++i) {
        const size_t off = static_cast<size_t>(std::abs(played[start + i] - joined[i]));
        if (off > worst) worst = off, at = i;
    }
    EXPECT_LE(worst, 2u) << "differs at sample " << at << " of " << joined.size();
}

}  // namespace
