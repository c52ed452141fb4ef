// The connecting window and the clock check, under the offscreen platform.
#include "alarm/timesync/ClockCheck.h"
#include "alarm/timesync/Form7.h"

#include "LocalServers.h"
#include "ZoneOverride.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>

namespace {

using namespace std::chrono_literals;
using dawnbell::ClockCheckFrom;
using dawnbell::ClockCheckResult;
using testing_servers::HttpServer;
using testing_servers::SilentTcpServer;

const QString kTitle = "Quillon Dawnbell and the US Naval Atomic Clock";

// Holds copies of what a box showed, so a test can check it after the run, when the box itself is
// closed.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon;
};

// Answers every message box as it appears (the next queued answer, else OK/No) and notes it;
// `onTick` runs on every poll so a test can watch the windows while the check runs.
class Responder {
public:
    // The check does not return while a box is open, so the answers come from a timer: it also
    // fires inside the event loop a modal box runs, every 10 ms.
    explicit Responder(std::deque<QMessageBox::StandardButton> answers = {}) : answers_(std::move(answers)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    std::vector<SeenBox> boxes;
    std::function<void()> onTick;

private:
    void poll() {
        if (onTick) onTick();
        // The active modal widget can also be the connecting window; the cast then gives null and
        // the poll ends without answering anything.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Noted before the click below, which closes the box.
        boxes.push_back({box->windowTitle(), box->text(), box->icon()});
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        // Queued answers are used up in order, and each must be a button its box has, since
        // button() gives null otherwise. With only Yes queued and a clock that refuses, the
        // question gets Yes and the error box that follows, having no No button, gets OK.
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else if (box->button(QMessageBox::No)) {
            answer = QMessageBox::No;
        }
        box->button(answer)->click();
    }

    std::deque<QMessageBox::StandardButton> answers_;
    QTimer timer_;
};

// 2026-12-18 00:00:00 UTC.
constexpr std::time_t kDec18 = 1797552000;

// A clock that reads `at` and notes the instants it is set to.
class RecordingClock final : public platform::SystemClock {
public:
    // When true, setTime() fails with a fixed reason and notes nothing, so `set` holds only the
    // instants that were accepted.
    bool refuse = false;
    // 16:00:00 UTC on 18 December 2026. A page saying 16:39:47 is therefore 39 min 47 s ahead.
    // Setting the clock does not change this value, so now() keeps answering the same instant
    // until a test assigns another.
    std::time_t at = kDec18 + 16 * 3600;
    std::vector<std::time_t> set;
    std::time_t now() const override { return at; }
    bool setTime(std::time_t instant, std::string& reason) override {
        if (refuse) {
            reason = "Operation not permitted.";
            return false;
        }
        set.push_back(instant);
        return true;
    }
};

// Looks the connecting window up by object name among the top-level widgets. Null means there is
// none, which is how the tests see that it is gone after a check.
QWidget* findForm7() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Form7") return w;
    return nullptr;
}

class ClockCheck : public ::testing::Test {
protected:
    // The questions spell out weekday, month and local time, so the zone and the time locale are
    // fixed here; otherwise the expected texts would depend on the machine. The caller is shown
    // because tests check that it is hidden during a check and visible again afterwards.
    void SetUp() override {
        zone.use("UTC0");
        std::setlocale(LC_TIME, "C");
        caller.setObjectName("Form4");
        caller.show();
        options.limits = platform::FetchLimits{300ms, 2000ms, 4096};
        options.clock = &clock;
    }
    // Blocks until the check is over, so a test that expects boxes needs its Responder alive
    // before this call. The check writes the time it fetched to atomicTime and atomicTimeText,
    // which tests read afterwards.
    ClockCheckResult run(ClockCheckFrom from, const std::string& setting) {
        return dawnbell::RunClockCheck(&caller, from, setting, atomicTime, atomicTimeText, options);
    }

    ZoneOverride zone;
    QWidget caller;
    RecordingClock clock;
    dawnbell::ClockCheckOptions options;
    int atomicTime = 0;
    std::string atomicTimeText;
};

// Calls the timer's handler directly, so no waiting is needed. Six ticks go through zero to four
// dots and back to zero: the cycle is five long, and after the sixth tick the text has no dots
// while DotCount is already 1 for the next.
TEST(Form7, LooksAsDesignedAndCountsItsDots) {
    dawnbell::Form7 form;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.size(), QSize(312, 131));
    EXPECT_EQ(form.Label1->text(), "Conecting with the US Naval Atomic Clock...");
    EXPECT_EQ(form.Label1->font().pointSize(), 24);
    EXPECT_EQ(form.Timer1->interval(), 200);
    EXPECT_TRUE(form.Timer1->isActive());
    const char* expected[] = {"", ".", "..", "...", "....", ""};
    for (const char* dots : expected) {
        form.Timer1_Timer();
        EXPECT_EQ(form.Label1->text(), QString("Conecting with the US Naval Atomic Clock") + dots);
    }
    EXPECT_EQ(form.DotCount, 1);
}

// Shows that the event loop keeps running during the fetch. The server holds its answer until the
// label has been seen with three texts in a row that differ; if the fetch blocked the loop, onTick
// would not run and the release would never come.
TEST_F(ClockCheck, AnimationMovesWhileTheFetchRuns) {
    HttpServer server({"Dec. 18, 16:39:47 UTC"}, /*holdAnswers=*/true);
    Responder responder;  // answers No
    QStringList texts;
    bool callerHidden = false;
    bool othersBlocked = false;  // input goes nowhere else while the fetch runs
    responder.onTick = [&] {
        QWidget* form7 = findForm7();
        if (!form7) return;
        callerHidden = callerHidden || !caller.isVisible();
        othersBlocked = othersBlocked || QApplication::activeModalWidget() == form7;
        // The static_cast relies on findForm7() matching by object name, so only a Form7 may carry
        // that name.
        const QString text = static_cast<dawnbell::Form7*>(form7)->Label1->text();
        if (texts.isEmpty() || texts.back() != text) texts.push_back(text);
        if (texts.size() >= 3)  // the server answers only once the dots have moved twice
            server.release();
    };
    EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, server.hostSetting()), ClockCheckResult::Declined);
    EXPECT_GE(texts.size(), 3);
    EXPECT_TRUE(callerHidden);
    EXPECT_TRUE(othersBlocked);
    EXPECT_TRUE(caller.isVisible());
    EXPECT_EQ(findForm7(), nullptr);
    ASSERT_EQ(responder.boxes.size(), 1u);
    EXPECT_EQ(responder.boxes[0].title, kTitle);
    EXPECT_EQ(responder.boxes[0].text,
              "According to your system time zone and daylight savings settings, the US Naval Atomic Clock "
              "determines the time to be Friday, 18 December 2026, 16:39:47 (39 min 47 s ahead of this computer's "
              "clock). Do you wish to set system time to this?");
    EXPECT_TRUE(clock.set.empty());
    // Seconds since midnight: 57600 + 2340 + 47 = 59987. The fetched time is handed back even
    // though the user declined to set the clock.
    EXPECT_EQ(atomicTime, 16 * 3600 + 39 * 60 + 47);
    EXPECT_EQ(atomicTimeText, "16:39:47");
}

// The clock takes the second answer, 16:39:52, not the 16:39:47 shown in the question, so the time
// the user spends on the box does not end up as an error in the clock.
TEST_F(ClockCheck, YesFetchesAgainAndSetsTheClockToTheNewTime) {
    HttpServer server({"Dec. 18, 16:39:47 UTC", "Dec. 18, 16:39:52 UTC"});
    Responder responder({QMessageBox::Yes});
    EXPECT_EQ(run(ClockCheckFrom::FailSafe, server.hostSetting()), ClockCheckResult::ClockSet);
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(clock.set, std::vector<std::time_t>{kDec18 + 16 * 3600 + 39 * 60 + 52});
    EXPECT_EQ(responder.boxes.size(), 1u);
}

TEST_F(ClockCheck, TheClockIsSetToTheRightInstantNearMidnightAndOnTheDayClocksChange) {
    struct Case {
        const char* what;
        const char* zone;
        std::time_t now;
        const char* page;
        const char* asked;
        std::time_t set;
    };
    // 2026-03-29 00:00:00 UTC: in Berlin 02:00 CET becomes 03:00 CEST at 01:00 UTC.
    constexpr std::time_t kMar29 = 1774742400;
    // The pages name no year and the question must still say 2026. In the first case the clock
    // reads 00:00:30 on the 18th and the service 23:59:50 on the 17th: 40 s behind, not almost a
    // day ahead, and the instant set is midnight minus 10 s. In the second, 00:30 UTC is 01:30 in
    // Berlin, half an hour before the change, so the winter offset of one hour must be used.
    const Case cases[] = {
        {"the clock just past midnight, the service just before", "UTC0", kDec18 + 30, "Dec. 17, 23:59:50 UTC",
         "Thursday, 17 December 2026, 23:59:50 (40 s behind this computer's clock)", kDec18 - 10},
        {"Berlin at 01:30 CET on the change day", "CET-1CEST,M3.5.0,M10.5.0/3", kMar29 + 1800, "Mar. 29, 00:30:00 UTC",
         "Sunday, 29 March 2026, 01:30:00 (the same as this computer's clock)", kMar29 + 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone.use(c.zone);
        clock.at = c.now;
        // The clock is shared by the cases, so the instant noted by the previous one has to go
        // before the list is compared.
        clock.set.clear();
        // The page is given twice because a Yes makes the check fetch again before it sets the
        // clock.
        HttpServer server({c.page, c.page});
        Responder responder({QMessageBox::Yes});
        EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, server.hostSetting()), ClockCheckResult::ClockSet);
        ASSERT_EQ(responder.boxes.size(), 1u);
        EXPECT_TRUE(responder.boxes[0].text.contains(QString("determines the time to be ") + c.asked + "."))
            << responder.boxes[0].text.toStdString();
        EXPECT_EQ(clock.set, std::vector<std::time_t>{c.set});
    }
}

// A time server a year off (its own clock wrong, or a forged answer) does not move the clock a
// year on one Yes: a second question shows both dates, and only its Yes sets the clock.
TEST_F(ClockCheck, ADateMoreThanADayAwayIsSetOnlyAfterASecondYes) {
    // This test uses the real time instead of the fixed December date, so that the server's offset
    // of 365 days is also the distance from this clock.
    clock.at = std::time(nullptr);
    testing_servers::SntpServer server(testing_servers::SntpServer::Mode::Answer, std::chrono::hours(24 * 365));
    const std::string setting = "ntp://127.0.0.1:" + std::to_string(server.port());
    {
        // Yes to the usual question, then No to the warning: the result is Declined and nothing is
        // set. The block ends this responder before the next one starts, so each run's boxes are
        // answered from one queue.
        Responder responder({QMessageBox::Yes, QMessageBox::No});
        EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, setting), ClockCheckResult::Declined);
        ASSERT_EQ(responder.boxes.size(), 2u);
        EXPECT_TRUE(responder.boxes[0].text.contains("(365 days ahead of this computer's clock)"))
            << responder.boxes[0].text.toStdString();
        const QString year = QString::number(1970 + (clock.at + 365 * 86400) / 31556952);
        EXPECT_TRUE(responder.boxes[0].text.contains(year));
        EXPECT_TRUE(responder.boxes[1].text.startsWith("The time service's date, "));
        EXPECT_TRUE(responder.boxes[1].text.contains("more than a day away from this computer's date"));
        EXPECT_EQ(responder.boxes[1].icon, QMessageBox::Warning);
        EXPECT_TRUE(clock.set.empty());
    }
    Responder responder({QMessageBox::Yes, QMessageBox::Yes});
    EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, setting), ClockCheckResult::ClockSet);
    ASSERT_EQ(clock.set.size(), 1u);
    // clock.at was read at the start and the server answers later, so the distance can grow during
    // the test and only a lower bound is checked: 31536000 s less an allowance of 5 s.
    EXPECT_GE(clock.set[0] - clock.at, 365 * 86400 - 5);
}

// The second page holds no time, so the fetch after the Yes fails. The single box is the question:
// no error box follows, the clock is left alone, and the text from the first fetch is emptied
// again.
TEST_F(ClockCheck, SecondFetchFailingLeavesTheClockSilently) {
    HttpServer server({"Dec. 18, 16:39:47 UTC", "Service busy"});
    Responder responder({QMessageBox::Yes});
    EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, server.hostSetting()), ClockCheckResult::SecondFetchFailed);
    EXPECT_TRUE(clock.set.empty());
    EXPECT_EQ(responder.boxes.size(), 1u);
    EXPECT_EQ(atomicTimeText, "");
}

TEST_F(ClockCheck, RefusedClockChangeIsReported) {
    HttpServer server({"Dec. 18, 16:39:47 UTC"});
    clock.refuse = true;
    // Unlike a failed fetch, a refused change is reported from both callers, because the user has
    // just said Yes and would otherwise believe the clock was set. The reason given by setTime()
    // ends up in the message.
    for (ClockCheckFrom from : {ClockCheckFrom::SettingsWindow, ClockCheckFrom::FailSafe}) {
        Responder responder({QMessageBox::Yes});
        EXPECT_EQ(run(from, server.hostSetting()), ClockCheckResult::ClockRefused);
        ASSERT_EQ(responder.boxes.size(), 2u);
        EXPECT_EQ(responder.boxes[1].title, kTitle);
        EXPECT_EQ(responder.boxes[1].text, "The system clock could not be set: Operation not permitted.");
        EXPECT_EQ(responder.boxes[1].icon, QMessageBox::Critical);
    }
}

TEST_F(ClockCheck, FailedFetchIsReportedFromTheSettingsWindowOnly) {
    // It has the shape of a time, but hour 25 and minute 61 are out of range, so it must count as
    // a failed fetch, the same as a server that gives no usable answer.
    HttpServer notATime({"<p>Dec. 18, 25:61:00 UTC</p>"});
    SilentTcpServer silent;
    const std::string settings[] = {notATime.hostSetting(), "127.0.0.1:" + std::to_string(silent.port())};
    for (const std::string& setting : settings) {
        SCOPED_TRACE(setting);
        Responder fromSettings;
        EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, setting), ClockCheckResult::FetchFailed);
        ASSERT_EQ(fromSettings.boxes.size(), 1u);
        EXPECT_EQ(fromSettings.boxes[0].text,
                  "There was an error connecting to the US Naval Atomic Clock, make sure "
                  "your internet connection is working");
        EXPECT_EQ(fromSettings.boxes[0].title, kTitle);
        EXPECT_EQ(fromSettings.boxes[0].icon, QMessageBox::Critical);

        // The same failure from the fail-safe shows no box, yet the windows must still be put
        // back: the caller visible, the connecting window gone.
        Responder fromFailSafe;
        EXPECT_EQ(run(ClockCheckFrom::FailSafe, setting), ClockCheckResult::FetchFailed);
        EXPECT_TRUE(fromFailSafe.boxes.empty());
        EXPECT_TRUE(caller.isVisible());
        EXPECT_EQ(findForm7(), nullptr);
    }
}

TEST_F(ClockCheck, EmptySettingSendsNothingAndTellsTheUserFromTheSettingsWindow) {
    HttpServer server({"Dec. 18, 16:39:47 UTC"});
    bool form7Shown = false;
    Responder fromSettings;
    // Polled on every tick and latched, so even a brief appearance counts. This responder lives to
    // the end of the test, so the flag covers the fail-safe run below as well.
    fromSettings.onTick = [&] { form7Shown = form7Shown || findForm7(); };
    EXPECT_EQ(run(ClockCheckFrom::SettingsWindow, ""), ClockCheckResult::NoTimeService);
    ASSERT_EQ(fromSettings.boxes.size(), 1u);
    EXPECT_TRUE(fromSettings.boxes[0].text.startsWith("No time service is set"));
    EXPECT_TRUE(fromSettings.boxes[0].text.contains("TimeServiceHost"));

    Responder fromFailSafe;
    EXPECT_EQ(run(ClockCheckFrom::FailSafe, ""), ClockCheckResult::NoTimeService);
    EXPECT_TRUE(fromFailSafe.boxes.empty());
    EXPECT_FALSE(form7Shown);
    // With an empty setting the check ends before any fetch, so it neither opens the connecting
    // window nor falls back to some other server.
    EXPECT_EQ(server.requests(), 0);
    EXPECT_TRUE(caller.isVisible());
}

}  // namespace
