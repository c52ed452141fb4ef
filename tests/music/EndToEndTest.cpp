// The whole engine on SDL's disk audio driver: the file it writes holds exactly what was played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "music/playlist/PlaylistManager.h"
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

// Where the reference's first sample lies in the recording, found by the run that starts at its
// first loud sample (at or after `from`); -1 when it is not there.
long StartOf(const std::vector<int16_t>& reference, const std::vector<int16_t>& played, size_t from) {
    size_t loud = 0;
    while (loud < reference.size() && std::abs(reference[loud]) < 1000) ++loud;
    if (loud + 256 > reference.size()) return -1;
    const long found = Find(played, &reference[loud], 256, from + loud);
    return found < 0 ? -1 : found - static_cast<long>(loud);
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
    musictest::RecordDiskAudioTo(recorded);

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
        // The first song again, heard to its end: a report of blocks taken would not say they
        // left the ring.
        ASSERT_TRUE(ui.WaitFor(kEvent_SongEnded, 3, std::chrono::seconds(60)));
        EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
        ASSERT_EQ(device.deviceFormat().samplesPerSecond, 44100u);
        ASSERT_EQ(device.deviceFormat().channels, 2u);
        delete frontEnd;
    }
    const std::vector<int16_t> played = Samples(musictest::ReadFile(recorded));

    // The first song, every sample of it as libmpg123 decodes it, in one unbroken run.
    const long start = StartOf(firstPcm, played, 0);
    ASSERT_GE(start, 0) << "the first song is not in the recording";
    ASSERT_LE(start + firstPcm.size(), played.size());
    EXPECT_EQ(memcmp(&played[start], firstPcm.data(), firstPcm.size() * 2), 0) << "the first song was not played whole";

    // The list starts again after the second song.
    const size_t firstEnd = start + firstPcm.size();
    const long again = StartOf(firstPcm, played, firstEnd);
    ASSERT_GT(again, 0) << "the list did not start again";
    const size_t secondEnd = static_cast<size_t>(again);

    // The second song, converted to 44.1 kHz stereo, has its true length within one block.
    const auto [recordedFirst, recordedLast] = LoudSpan(played, firstEnd, secondEnd, 2);
    const auto [trueFirst, trueLast] = LoudSpan(secondPcm, 0, secondPcm.size(), 1);
    ASSERT_GE(recordedFirst, 0);
    const double recordedSeconds = (recordedLast - recordedFirst) / 44100.0;
    const double trueSeconds = (trueLast - trueFirst) / 22050.0;
    EXPECT_NEAR(recordedSeconds, trueSeconds, 576.0 / 22050.0);
}

// The tracks' samples, as the mpg123 program trims them, back to back.
std::vector<int16_t> JoinedAsThePlayerTrims(const std::vector<std::string>& tracks) {
    std::vector<int16_t> joined;
    for (const std::string& track : tracks) {
        const std::vector<int16_t> pcm = musictest::DecodeWithPlayer(track);
        joined.insert(joined.end(), pcm.begin(), pcm.end());
    }
    return joined;
}

// The recording holds the joined samples in one unbroken run.
void ExpectUnbroken(const std::vector<int16_t>& joined, const std::vector<int16_t>& played) {
    const long found = StartOf(joined, played, 0);
    ASSERT_GE(found, 0) << "the first track is not in the recording";
    const size_t start = static_cast<size_t>(found);
    ASSERT_LE(start + joined.size(), played.size()) << "the recording ends before the last track";
    size_t worst = 0, at = 0;
    for (size_t i = 0; i < joined.size(); ++i) {
        const size_t off = static_cast<size_t>(std::abs(played[start + i] - joined[i]));
        if (off > worst) worst = off, at = i;
    }
    EXPECT_LE(worst, 2u) << "differs at sample " << at << " of " << joined.size();
}

// Three tracks cut from one tone and encoded apart, by each encoder, come out as one unbroken
// run: each trimmed to its own samples as the mpg123 program trims it, and joined with nothing
// between.
class GaplessJoinTest : public ::testing::TestWithParam<musictest::Encoder> {};

TEST_P(GaplessJoinTest, TracksOfOneToneJoinWithoutAGap) {
    const std::vector<std::string> tracks = musictest::MakeToneTracks(3, 1.0, 44100, 2, 128, GetParam());
    const std::vector<int16_t> joined = JoinedAsThePlayerTrims(tracks);
    const std::string recorded = musictest::TempPath(std::string("gapless_") + EncoderName(GetParam()) + ".raw");
    musictest::RecordDiskAudioTo(recorded);
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd =
            CreateMusicFrontEnd(tracks[0] + '\0' + tracks[1] + '\0' + tracks[2] + '\0' + '\0', device);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        ASSERT_TRUE(ui.WaitFor(kEvent_SongEnded, 3, std::chrono::seconds(60)));
        EXPECT_EQ(ui.Count(kEvent_SongEnded), 3);  // once per song
        EXPECT_TRUE(ui.WaitFor(kEvent_MediaInfo, 4));
        EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
        delete frontEnd;
    }
    ExpectUnbroken(joined, Samples(musictest::ReadFile(recorded)));
}

INSTANTIATE_TEST_SUITE_P(Encoders, GaplessJoinTest,
                         ::testing::Values(musictest::Encoder::Lame, musictest::Encoder::Ffmpeg),
                         [](const auto& info) { return std::string(musictest::EncoderName(info.param)); });

// Seconds of a 16-bit recording whose first channel is louder than the threshold: what a
// listener hears of a sweep, whatever its rate.
double LoudSeconds(const std::vector<int16_t>& samples, int channels, int rate) {
    size_t loud = 0;
    for (size_t i = 0; i + channels <= samples.size(); i += channels) loud += std::abs(samples[i]) > 1000;
    return static_cast<double>(loud) / rate;
}

std::string Derived(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = musictest::TempPath(name);
    musictest::WriteFile(path, bytes);
    return path;
}

// A collection of every kind, formats alternating, played once: every song is heard, in order,
// whole and at its own pitch (a song at the wrong rate would be heard for the wrong time).
TEST(EndToEndTest, ACollectionOfEveryKindPlaysEachSongWholeInOrder) {
    const std::string plain = musictest::MakeMp3(0.8, 44100, 2, 128);
    const std::vector<uint8_t> plainBytes = musictest::ReadFile(plain);
    std::vector<uint8_t> withId3v1 = plainBytes;
    withId3v1.insert(withId3v1.end(), {'T', 'A', 'G'});
    withId3v1.resize(withId3v1.size() + 125, 0);
    std::vector<uint8_t> junkFirst(1500, 0);
    for (size_t i = 0; i < junkFirst.size(); i += 7) junkFirst[i] = 0xFF;
    junkFirst.insert(junkFirst.end(), plainBytes.begin(), plainBytes.end());
    const std::vector<uint8_t> truncated(plainBytes.begin(),
                                         plainBytes.begin() + static_cast<long>(plainBytes.size() * 6 / 10));
    auto tagged = [&](const std::string& song, int version, bool footer) {
        std::vector<uint8_t> bytes = musictest::TagWithPicture(version, footer, 200 * 1024);
        const std::vector<uint8_t> mp3 = musictest::ReadFile(song);
        bytes.insert(bytes.end(), mp3.begin(), mp3.end());
        return bytes;
    };
    const std::vector<std::string> songs = {
        musictest::MakeMp3(0.8, 44100, 2, 320),
        musictest::MakeMp3(0.8, 22050, 1, 64),  // MPEG-2 mono
        Derived("id3v22.mp3", tagged(plain, 2, false)),
        musictest::MakeMp3(0.8, 8000, 1, 32),  // MPEG 2.5
        Derived("id3v24.mp3", tagged(plain, 4, true)),
        musictest::MakeMp3(0.8, 32000, 2, 32),
        musictest::MakeMp3(0.8, 44100, 2, 128, "-V4"),  // VBR with its Xing tag
        musictest::MakeMp3(0.8, 16000, 1, 48, "-t"),    // no tag at all: nothing trimmed
        Derived("id3v23.mp3", tagged(musictest::MakeMp3(0.8, 44100, 2, 192, "-mj"), 3, false)),
        musictest::MakeMp3(0.1, 24000, 1, 64),  // tiny
        Derived("id3v1.mp3", withId3v1),
        musictest::MakeMp3(0.8, 11025, 1, 32),
        Derived("junk_first.mp3", junkFirst),
        musictest::MakeMp3(0.8, 48000, 1, 96),
        Derived("truncated.mp3", truncated),
    };
    double expected = 0;
    for (const std::string& song : songs) {
        int rate = 0, channels = 0;
        const std::vector<int16_t> pcm = musictest::DecodeWithLibrary(song, rate, channels);
        ASSERT_FALSE(pcm.empty()) << song;
        expected += LoudSeconds(pcm, channels, rate);
    }
    std::string list;
    for (const std::string& song : songs) list += song + '\0';
    list += '\0';
    const std::string recorded = musictest::TempPath("collection.raw");
    musictest::RecordDiskAudioTo(recorded);
    std::vector<std::string> titles;
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(list, device);
        frontEnd->player()->Playlist()->SetRepeatMode(kPlaylistMode_RepeatNone);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        ASSERT_TRUE(ui.WaitFor(kEvent_PlaylistDone, 1, std::chrono::seconds(90)));
        EXPECT_EQ(ui.Count(kEvent_SongEnded), static_cast<int>(songs.size()));
        EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
        titles = ui.Titles();
        delete frontEnd;
    }
    // The first title may have come before the recorder was added.
    ASSERT_GE(titles.size(), songs.size() - 1);
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(titles[titles.size() - 1 - i], songs[songs.size() - 1 - i]) << "out of order";
    const std::vector<int16_t> played = Samples(musictest::ReadFile(recorded));
    EXPECT_NEAR(LoudSeconds(played, 2, 44100), expected, expected * 0.03);
}

// Entries between two tracks that cannot be opened, or open but hold no MP3 (a text named .mp3),
// are passed over while the first plays: the tracks still join without a gap. Each entry passed
// over is named once on stderr with its reason.
TEST(EndToEndTest, BadEntriesBetweenTracksCostNoGapAndAreNamed) {
    const std::vector<std::string> tracks = musictest::MakeToneTracks(2, 1.0, 44100, 2, 128);
    const std::string missing = musictest::TempPath("missing.mp3"), folder = musictest::TempPath("a_folder.mp3");
    std::filesystem::create_directory(folder);
    const std::string text = Derived("words.mp3", std::vector<uint8_t>(20000, 'x'));
    const std::string recorded = musictest::TempPath("skipping.raw");
    musictest::RecordDiskAudioTo(recorded);
    testing::internal::CaptureStderr();
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(tracks[0] + '\0' + missing + '\0' + folder + '\0' + text + '\0' +
                                                          tracks[1] + '\0' + '\0',
                                                      device);
        frontEnd->player()->Playlist()->SetRepeatMode(kPlaylistMode_RepeatNone);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        EXPECT_TRUE(ui.WaitFor(kEvent_PlaylistDone, 1, std::chrono::seconds(60)));
        delete frontEnd;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    ExpectUnbroken(JoinedAsThePlayerTrims(tracks), Samples(musictest::ReadFile(recorded)));
    EXPECT_NE(errors.find("music: skipping " + missing + ": No such file or directory\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("music: skipping " + folder + ": "), std::string::npos) << errors;
    const std::string refused = "music: skipping " + text + ": Tessaly cannot play this file/stream.";
    EXPECT_NE(errors.find(refused), std::string::npos) << errors;
    EXPECT_EQ(errors.find(refused), errors.rfind(refused)) << "named twice";
}

// Pitch of one channel over a stretch, from its zero crossings.
double Hertz(const std::vector<int16_t>& samples, long first, long last, int channels, int rate) {
    long crossings = 0;
    for (long i = first + 1; i <= last; ++i)
        crossings += (samples[i * channels] >= 0) != (samples[(i - 1) * channels] >= 0);
    return crossings / 2.0 / (static_cast<double>(last - first) / rate);
}

// Two encodes joined into one file (44.1 kHz stereo, then 22.05 kHz mono, as joined podcasts
// are): both halves are heard whole, each at its own pitch.
TEST(EndToEndTest, ASongWhoseRateChangesHalfWayIsHeardWhole) {
    std::vector<uint8_t> joined = musictest::ReadFile(musictest::MakeSineMp3(1.0, 44100, 2, 128, 440));
    const std::vector<uint8_t> second = musictest::ReadFile(musictest::MakeSineMp3(1.0, 22050, 1, 64, 880));
    joined.insert(joined.end(), second.begin(), second.end());
    const std::string song = Derived("joined.mp3", joined);
    const std::string recorded = musictest::TempPath("joined.raw");
    musictest::RecordDiskAudioTo(recorded);
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(song + '\0' + '\0', device);
        frontEnd->player()->Playlist()->SetRepeatMode(kPlaylistMode_RepeatNone);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        ASSERT_TRUE(ui.WaitFor(kEvent_PlaylistDone, 1, std::chrono::seconds(60)));
        EXPECT_EQ(ui.Count(kEvent_ErrorText), 0);
        delete frontEnd;
    }
    const std::vector<int16_t> played = Samples(musictest::ReadFile(recorded));
    const auto [first, last] = LoudSpan(played, 0, played.size(), 2);
    ASSERT_GE(first, 0);
    // The two halves, told apart by the silence the change of ring leaves between them.
    long gapStart = -1, gapEnd = -1;
    for (long i = first, quiet = 0; i <= last; ++i) {
        quiet = std::abs(played[i * 2]) < 100 ? quiet + 1 : 0;
        if (quiet == 441 && gapStart < 0) gapStart = i - 440;
        if (gapStart >= 0 && quiet == 0) {
            gapEnd = i;
            break;
        }
    }
    ASSERT_GT(gapStart, 0) << "the second half is missing";
    EXPECT_NEAR((gapStart - first) / 44100.0, 1.0, 0.03);
    EXPECT_NEAR((last - gapEnd) / 44100.0, 1.0, 0.03);
    // Away from the edges, where the encoder's ramps are.
    const long quarter = 44100 / 4;
    EXPECT_NEAR(Hertz(played, first + quarter, gapStart - quarter, 2, 44100), 440, 5);
    EXPECT_NEAR(Hertz(played, gapEnd + quarter, last - quarter, 2, 44100), 880, 10);
}

}  // namespace
