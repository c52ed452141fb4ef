// A running alarm clock for one test: a private profile, a clock set by hand, message boxes
// answered from a script, the player playing into a file the test reads, and generated media files.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "ProfileHome.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/ProgramHooks.h"

namespace dawnbell::test {

class ManualClock final : public Clock {
public:
    // The time of day on the current date; setDay moves to another date.
    void set(int hour, int minute, double second = 0) {
        now_ = {hour, minute, hour * 3600.0 + minute * 60.0 + second, now_.day};
    }
    void setDay(int64_t day) { now_.day = day; }
    LocalTime now() const override { return now_; }
    double steadySeconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    LocalTime now_{12, 0, 12 * 3600.0, daysFromCivil(2026, 12, 16)};  // a Wednesday
};

struct Asked {
    QString title;
    QString text;
};

class ScriptedPrompter final : public Prompter {
public:
    // Questions take the scripted answers in turn, then No; notices are simply kept.
    Answer ask(QWidget*, const QString& title, const QString& text, Buttons buttons, Icon) override {
        asked.push_back({title, text});
        if (onAsk) onAsk();
        if (buttons == Buttons::Ok) return Answer::Ok;
        if (answers.empty()) return Answer::No;
        Answer next = answers.front();
        answers.pop_front();
        return next;
    }
    bool wasAsked(const QString& text) const {
        for (const Asked& a : asked)
            if (a.text.startsWith(text)) return true;
        return false;
    }
    std::deque<Answer> answers;
    std::vector<Asked> asked;
    std::function<void()> onAsk;  // runs as each box opens, while the asking handler waits
};

// What the player sent to its output, as 16-bit mono samples: every test's player plays into
// a file that the test reads back (in real time, as a sound card would take it).
class HeardSound {
public:
    explicit HeardSound(std::string path) : path_(std::move(path)) {
        std::string sink =
            "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=22050 ! "
            "filesink append=true sync=true location=" +
            path_;
        ::setenv("TESSALY_AUDIO_SINK", sink.c_str(), 1);
    }
    // Seconds of output received so far, and how many of them were louder than a whisper.
    double seconds() const;
    double loudSeconds() const;

private:
    std::vector<int16_t> samples() const;

    std::string path_;
};

class AlarmFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "alarm_form_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // A tone of the given length made at test time; mp3 through lame, else wav.
    std::string makeTone(const std::string& name, double seconds) {
        std::string wav = home.path() + "/" + name + ".wav";
        std::string mp3 = home.path() + "/" + name + ".mp3";
        std::string command = "sox -q -n -r 22050 -c 1 '" + wav + "' synth " + std::to_string(seconds) +
                              " sine 440 && lame --quiet -b 64 '" + wav + "' '" + mp3 + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return mp3;
    }

    // A file that is no media at all, under a media name.
    std::string makeNonAudio(const std::string& name) {
        std::string path = home.path() + "/" + name;
        std::ofstream(path) << "This is a shopping list, not a song.\n";
        return path;
    }

    // A play list of the given entries.
    std::string makePlayList(const std::string& name, const std::vector<std::string>& entries) {
        std::string path = home.path() + "/" + name;
        std::ofstream list(path);
        for (const std::string& entry : entries) list << entry << "\n";
        return path;
    }

    // A profile as a later run finds it, with the media set to play once.
    void storeLaterRun(const std::string& songPath = "") {
        store.WriteSetting("RunBefore", "1");
        store.WriteSetting("AlarmHour", "7");
        store.WriteSetting("AlarmMinute", "0");
        store.WriteSetting("Volume", "7");
        store.WriteSetting("FadeSpeed", "100");
        store.WriteSetting("FailSafe", "False");
        store.WriteSetting("SnoozeLength", "5");
        store.WriteSetting("RingMinutes", "0");
        if (!songPath.empty()) store.WriteSetting("SongPath", songPath);
    }

    // Starts the main window; withTagReader wires the program's own tag reader and tag window,
    // withNetwork its own usage pings.
    Form1& start(bool withTagReader = false, bool withNetwork = false) {
        form.reset();
        state = AlarmState{};
        AlarmServices services{state,
                               store,
                               clock,
                               prompter,
                               [this](const std::string& url) { pings.push_back(url); },
                               [this] { ++ended; },
                               [this](QWidget* standIn, bool report) {
                                   clockChecks.push_back({standIn, report});
                               },
                               {},
                               {}};
        AlarmServices program = services;
        wireProgramHooks(program);
        if (withTagReader) {
            services.readTag = program.readTag;
            services.showFileInfo = program.showFileInfo;
        }
        if (withNetwork) services.sendPing = program.sendPing;
        form = std::make_unique<Form1>(services);
        form->Form_Load();
        form->show();
        return *form;
    }

    // Sets the alarm through the "Alarm Setting" dialog.
    void setAlarm(const char* hour, const char* minute, bool pm, bool on = true);

    testsupport::TempFolder home{alarmtest::kProfileHome};
    HeardSound heard{home.path() + "/heard.raw"};
    SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
    AlarmState state;
    ManualClock clock;
    ScriptedPrompter prompter;
    std::vector<std::string> pings;
    std::vector<std::pair<QWidget*, bool>> clockChecks;
    int ended = 0;
    std::unique_ptr<Form1> form;
};

}  // namespace dawnbell::test
