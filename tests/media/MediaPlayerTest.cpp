/*
 * Plays short generated tones through the player and checks its states, positions and timing by
 * what the player reports, and in one test by recording what reaches a sound server. The fixture
 * makes the tones once and selects a clock-keeping fake sink through TESSALY_AUDIO_SINK. Playing
 * tests open a file with auto start off, call play and poll while Qt's event loop runs. The
 * variable belongs to the whole process, so the tests that need another output clear it and put it
 * back for those that follow.
 */
#include <chrono>
#include <optional>
#include <utility>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "platform/media/AudioOutput.h"
#include "platform/media/MediaControlBar.h"
#include "platform/media/MediaPlayer.h"
#include "NoSoundOutput.h"
#include "PulseNullSink.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::MediaPlayer;

class MediaPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("TESSALY_AUDIO_SINK", "fakesink sync=true", 1);
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // function. The application itself is never deleted and serves the whole process.
        static int argc = 1;
        static char name[] = "media_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        folder_ = std::make_unique<testsupport::TempFolder>(testsupport::Redirect::None);
        std::string wav = folder_->sub("tone.wav");
        // The && makes the shell's status cover both programs: 0 means sox wrote the 1.5 s wave
        // and lame encoded it.
        std::string command = "sox -q -n -r 22050 -c 1 '" + wav + "' synth 1.5 sine 440 && lame --quiet -b 64 '" + wav +
                              "' '" + folder_->sub("tone.mp3") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_EQ(std::system(
                      ("sox -q -n -r 22050 -c 1 '" + folder_->sub("short.wav") + "' synth 0.5 sine 440").c_str()),
                  0);
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // Static because googletest builds a new fixture object for each test, while the tones are
    // made once for the suite.
    static std::unique_ptr<testsupport::TempFolder> folder_;
};
std::unique_ptr<testsupport::TempFolder> MediaPlayerTest::folder_;

TEST_F(MediaPlayerTest, OpenWithAutoStartOffPlaysNothing) {
    MediaPlayer player;
    player.setAutoStart(false);
    // Attached before open, so a state change made by opening would be counted too.
    QSignalSpy changes(&player, &MediaPlayer::playStateChanged);
    ASSERT_TRUE(player.open(folder_->sub("tone.mp3")));
    EXPECT_EQ(player.openState(), MediaPlayer::Open);
    // Gives a start that is merely delayed 300 ms of event loop time in which to show itself.
    QTest::qWait(300);
    EXPECT_EQ(player.playState(), MediaPlayer::Stopped);
    EXPECT_EQ(player.position(), 0.0);
    EXPECT_EQ(changes.count(), 0);

    // A failed open does not keep the earlier file: the state goes from Open to Closed.
    EXPECT_FALSE(player.open(folder_->sub("missing.mp3")));
    EXPECT_EQ(player.openState(), MediaPlayer::Closed);
}

TEST_F(MediaPlayerTest, PlaysToTheEndInRealTimeAndReportsStopped) {
    MediaPlayer player;
    player.setAutoStart(false);
    ASSERT_TRUE(player.open(folder_->sub("tone.mp3")));
    QSignalSpy changes(&player, &MediaPlayer::playStateChanged);
    auto started = std::chrono::steady_clock::now();
    player.play();
    EXPECT_EQ(player.playState(), MediaPlayer::Playing);
    // Polls with events being processed and returns once the player stops; the 20 s is a ceiling,
    // not the expected time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.playState() == MediaPlayer::Stopped; }, 20000));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(took, 1.4);  // the sink keeps time: the 1.5 s tone is not rushed
    ASSERT_EQ(changes.count(), 2);
    // Each report carries the old state, then the new one, so the second reads Playing to Stopped.
    EXPECT_EQ(changes.at(1).at(0).toInt(), MediaPlayer::Playing);
    EXPECT_EQ(changes.at(1).at(1).toInt(), MediaPlayer::Stopped);
    EXPECT_EQ(player.openState(), MediaPlayer::Open);  // the file stays loaded for the next play
}

TEST_F(MediaPlayerTest, PauseHoldsThePositionAndResumes) {
    MediaPlayer player;
    player.setAutoStart(false);
    ASSERT_TRUE(player.open(folder_->sub("tone.wav")));
    QSignalSpy changes(&player, &MediaPlayer::playStateChanged);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0.3; }, 10000));
    player.pause();
    EXPECT_EQ(player.playState(), MediaPlayer::Paused);
    // Read after the pause took effect. A player still running would move about 0.4 s during the
    // wait, far beyond the 0.05 s tolerance.
    double held = player.position();
    QTest::qWait(400);
    EXPECT_NEAR(player.position(), held, 0.05);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > held + 0.1; }, 10000));
    player.stop();
    EXPECT_EQ(player.playState(), MediaPlayer::Stopped);
    EXPECT_LT(player.position(), 0.05);
    // Only the stop reports Stopped; the pause reports Paused.
    const int expected[][2] = {{0, 2}, {2, 1}, {1, 2}, {2, 0}};
    // Rows are {old, new} for play, pause, play and stop, which makes 0 Stopped, 1 Paused and 2
    // Playing. The count is asserted first because the loop indexes four reports.
    ASSERT_EQ(changes.count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(changes.at(i).at(0).toInt(), expected[i][0]) << i;
        EXPECT_EQ(changes.at(i).at(1).toInt(), expected[i][1]) << i;
    }
}

TEST_F(MediaPlayerTest, PlayListPlaysItsEntriesAsOnePiece) {
    {
        // The inner scope closes the stream, so the list is on disk before open reads it. It mixes
        // a bare file name, a missing file and a path built from the folder.
        std::ofstream list(folder_->sub("wake.m3u"));
        list << "#EXTM3U\ntone.mp3\nmissing.mp3\n" << folder_->sub("tone.wav") << "\n";
    }
    MediaPlayer player;
    player.setAutoStart(false);
    ASSERT_TRUE(player.open(folder_->sub("wake.m3u")));
    QSignalSpy changes(&player, &MediaPlayer::playStateChanged);
    auto started = std::chrono::steady_clock::now();
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.playState() == MediaPlayer::Stopped; }, 30000));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(took, 2.9);           // both 1.5 s entries, the missing one left out
    EXPECT_EQ(changes.count(), 2);  // Playing, then Stopped once at the very end

    // The temporary stream closes at the end of this statement. A list with no playable entry
    // fails to open, and the list opened before it is dropped as well.
    std::ofstream(folder_->sub("empty.m3u")) << "#EXTM3U\nmissing.mp3\n";
    EXPECT_FALSE(player.open(folder_->sub("empty.m3u")));
    EXPECT_EQ(player.openState(), MediaPlayer::Closed);
}

TEST_F(MediaPlayerTest, VolumeIsKeptInHundredthsOfADecibel) {
    MediaPlayer player;
    player.setVolume(-2233);
    EXPECT_EQ(player.volume(), -2233);
    // Out-of-range levels are clamped, not refused: -20000 becomes -10000 and 5 becomes 0, while
    // -2233 (-22.33 dB) is kept exactly.
    player.setVolume(-20000);
    EXPECT_EQ(player.volume(), -10000);
    player.setVolume(5);
    EXPECT_EQ(player.volume(), 0);
    player.setMute(true);
    EXPECT_TRUE(player.mute());
}

// A looping player repeats its media at the level it was given, straight after its end, on a
// sound server's output (whose sink keeps a volume of its own).
TEST_F(MediaPlayerTest, LoopingRepeatsAtTheSameLevelWithoutAGap) {
    // Declared before the sink so that it is destroyed after it: the server's socket and the
    // recording lie in this folder.
    testsupport::TempFolder server{testsupport::Redirect::None};
    mediatest::PulseNullSink sink(server.path());
    ASSERT_TRUE(sink.ready());
    ::unsetenv("TESSALY_AUDIO_SINK");  // GStreamer's automatic output: the server
    {
        MediaPlayer player;
        player.setAutoStart(false);
        player.setVolume(-2233);
        player.setLooping(true);
        ASSERT_TRUE(player.open(folder_->sub("short.wav")));
        // Recording starts before play so the first samples are not lost; the silence this adds in
        // front is skipped later by searching for the first loud sample.
        sink.startRecording();
        player.play();
        // Seconds to the first sample above 200, or -1 when there is none yet; index 11025 at
        // 22050 Hz gives 0.5.
        const auto loudFrom = [&](const std::vector<int16_t>& samples) {
            for (size_t i = 0; i < samples.size(); ++i)
                if (std::abs(samples[i]) > 200) return static_cast<double>(i) / mediatest::PulseNullSink::kRate;
            return -1.0;
        };
        // Three plays of the 0.5 s media and more.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Each poll reads the whole recording again. Waiting for 1.8 s past the first
                // sound covers the last window measured below, which starts before 1.75 s and is
                // 0.05 s long.
                std::vector<int16_t> samples = sink.samples();
                double start = loudFrom(samples);
                return start >= 0 && samples.size() > (start + 1.8) * mediatest::PulseNullSink::kRate;
            },
            20000));
        EXPECT_EQ(player.playState(), MediaPlayer::Playing);
    }
    // Waits for the recorder to exit, so the file no longer grows when it is read below.
    sink.stopRecording();
    ::setenv("TESSALY_AUDIO_SINK", "fakesink sync=true", 1);
    std::vector<int16_t> samples = sink.samples();
    // Steps in 10 ms windows to the first sound. If nothing is loud the size check ends the loop,
    // the peak there is 0, and the check on the first level fails.
    double start = 0;
    while (start * mediatest::PulseNullSink::kRate < samples.size() &&
           mediatest::peak(samples, start, start + 0.01) <= 200)
        start += 0.01;
    // Stays within the first 0.5 s play, so later plays cannot raise the reference level.
    const int first = mediatest::peak(samples, start, start + 0.45);
    EXPECT_GT(first, 200);
    // Every 50 ms of the next plays is sound at the first play's level: no louder, no gap.
    for (double at = start + 0.55; at < start + 1.75; at += 0.05) {
        // A 440 Hz tone has 22 cycles in 50 ms, so a sounding window reaches its full level. With
        // a first peak of 8000, a window must lie between 6400 and 10000.
        const int level = mediatest::peak(samples, at, at + 0.05);
        EXPECT_GT(level, first * 0.8) << at - start;
        EXPECT_LT(level, first * 1.25) << at - start;
    }
}

// With no server and no device, or a server whose only output is the null sink it made for want
// of a sound card, the media still plays, in time, and the player says nobody hears it, and why.
// A null sink loaded under a name of its own, and the sink the test names, are heard.
TEST_F(MediaPlayerTest, APlayerSaysWhetherItsOutputCanBeHeard) {
    struct Case {
        const char* what;
        std::optional<mediatest::PulseNullSink::Sink> server;
        bool alsaThroughServer;   // ALSA's default device is a plugin to the server, as on a desktop
        const char* unheardWith;  // nullptr: heard, on pulsesink
    };
    const Case cases[] = {
        {"no server", std::nullopt, false, "no sound server or device answers"},
        {"a server with no card", mediatest::PulseNullSink::Sink::NoCard, false, "no sound card, only its null output"},
        {"a server with no card behind ALSA", mediatest::PulseNullSink::Sink::NoCard, true, "only its null output"},
        {"a server with a named null sink", mediatest::PulseNullSink::Sink::Named, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Order matters: the sink replaces the PULSE_SERVER that NoSoundOutput sets, and on
        // leaving the case it goes first, then the saved environment is restored, then the folder
        // goes.
        testsupport::TempFolder folder{testsupport::Redirect::None};
        mediatest::NoSoundOutput none(folder);
        if (c.alsaThroughServer)
            ::setenv("ALSA_CONFIG_PATH",
                     folder
                         .write("alsa-through-pulse.conf", "pcm.!default { type pulse }\nctl.!default { type pulse }\n")
                         .c_str(),
                     1);
        std::optional<mediatest::PulseNullSink> sink;
        // Built in place because PulseNullSink cannot be copied; with no value in the case, no
        // server is started.
        if (c.server) {
            sink.emplace(folder.path(), *c.server);
            ASSERT_TRUE(sink->ready());
        }
        const platform::AudioOutput reachable = platform::reachableAudioOutput();
        EXPECT_EQ(reachable.sink, nullptr);
        MediaPlayer player;
        player.setAutoStart(false);
        ASSERT_TRUE(player.open(folder_->sub("short.wav")));
        if (c.unheardWith) {
            EXPECT_EQ(reachable.name, "");
            EXPECT_NE(reachable.unheard.find(c.unheardWith), std::string::npos) << reachable.unheard;
            EXPECT_EQ(player.outputName(), "");
            player.play();
            // The position must advance although nobody hears it; 0.2 s lies well inside the 0.5 s
            // file.
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0.2; }, 10000));
        } else {
            EXPECT_EQ(reachable.name, "pulsesink");
            EXPECT_EQ(reachable.unheard, "");
            EXPECT_EQ(player.outputName(), "pulsesink");
        }
    }
    ::setenv("TESSALY_AUDIO_SINK", "fakesink sync=true", 1);
    // With the variable set again, its own name is reported as the output.
    EXPECT_EQ(platform::reachableAudioOutput().name, "TESSALY_AUDIO_SINK");
}

TEST_F(MediaPlayerTest, ControlBarDrivesThePlayer) {
    MediaPlayer player;
    player.setAutoStart(false);
    // The bar is made before a file is open, so the play button must start disabled and be enabled
    // by the later open.
    platform::MediaControlBar bar(player);
    EXPECT_FALSE(bar.playButton()->isEnabled());
    ASSERT_TRUE(player.open(folder_->sub("tone.wav")));
    ASSERT_TRUE(bar.playButton()->isEnabled());
    bar.playButton()->click();
    EXPECT_EQ(player.playState(), MediaPlayer::Playing);
    EXPECT_TRUE(bar.pauseButton()->isEnabled());
    bar.pauseButton()->click();
    EXPECT_EQ(player.playState(), MediaPlayer::Paused);
    bar.stopButton()->click();
    EXPECT_EQ(player.playState(), MediaPlayer::Stopped);
}

}  // namespace
