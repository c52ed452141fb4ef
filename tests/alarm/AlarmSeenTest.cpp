// The alarm is seen as well as heard: with no sound output it says so and shows itself until
// stopped, and while it rings a desktop notice with Snooze and Stop stands for its buttons.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QTest>

#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "AlarmFixture.h"
#include "alarm/forms/CalendarTrayIcon.h"
#include "tests/media/NoSoundOutput.h"
#include "tests/media/PulseNullSink.h"

namespace dawnbell::test {
namespace {

using AlarmSeen = AlarmFixture;

// The tray icon's menu snoozes and stops a ringing alarm, brings the window back and quits as
// closing the window does.
TEST_F(AlarmSeen, TheTrayMenuSnoozesStopsShowsAndQuits) {
    storeLaterRun(makeTone("long", 30));
    Form1& main = start();
    QMenu* menu = main.tray().menu();
    ASSERT_NE(menu, nullptr);
    auto item = [&](const QString& text) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        return nullptr;
    };
    for (const char* text : {"Show", "Snooze", "Stop", "Quit"}) ASSERT_NE(item(text), nullptr) << text;
    main.tray().updateMenu();
    EXPECT_FALSE(item("Snooze")->isEnabled());
    EXPECT_FALSE(item("Stop")->isEnabled());

    clock.set(7, 0);
    setAlarm("7", "00", false);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    main.tray().updateMenu();
    EXPECT_TRUE(item("Snooze")->isEnabled());
    item("Snooze")->trigger();
    EXPECT_TRUE(state.Snoozing);
    main.tray().updateMenu();
    EXPECT_FALSE(item("Snooze")->isEnabled());
    item("Stop")->trigger();
    EXPECT_FALSE(state.AlarmRinging);
    EXPECT_FALSE(state.Snoozing);
    EXPECT_EQ(main.MMPlayer.playState(), platform::MediaPlayer::Stopped);

    main.Command4->click();  // the compact bar in place of the window
    ASSERT_FALSE(main.isVisible());
    item("Show")->trigger();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(state.MainViewShown);

    prompter.answers = {Answer::No};
    item("Quit")->trigger();
    EXPECT_TRUE(prompter.wasAsked("Are you sure you want to exit Quillon Dawnbell?"));
    EXPECT_EQ(ended, 0);
    prompter.answers = {Answer::Yes};
    item("Quit")->trigger();
    EXPECT_EQ(ended, 1);
}

// A session bus of this test's own, ended by its process id.
class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buffer[512];
        ssize_t got = ::read(out[0], buffer, sizeof buffer - 1);
        ::close(out[0]);
        if (got <= 0) return;
        address_.assign(buffer, static_cast<size_t>(got));
        while (!address_.empty() && address_.back() == '\n') address_.pop_back();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// The notification service, as far as a program showing notices with buttons uses it.
class NotificationService final : public QDBusVirtualObject {
public:
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface) return false;
        if (message.member() == "Notify") {
            shown.push_back(message.arguments());
            connection.send(message.createReply(QVariant::fromValue(kId)));
        } else if (message.member() == "CloseNotification") {
            closed.push_back(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
    // What the service (or someone else on the bus) sends when a button is pressed.
    static void press(QDBusConnection from, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", kInterface, "ActionInvoked");
        signal << kId << key;
        from.send(signal);
    }

    static constexpr uint kId = 41;
    std::vector<QList<QVariant>> shown;
    std::vector<uint> closed;
};

// A private session bus with the notification service on it, for one test.
class NoticeDesk {
public:
    NoticeDesk() : service_(QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "service")) {
        ready_ = !bus_.address().empty() && service_.isConnected() &&
                 service_.registerService(NotificationService::kInterface) &&
                 service_.registerVirtualObject(kPath, &notices);
    }
    ~NoticeDesk() {
        service_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus("service");
    }
    bool ready() const { return ready_; }
    const std::string& address() const { return bus_.address(); }
    QDBusConnection service() const { return service_; }

    NotificationService notices;

private:
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    PrivateBus bus_;
    QDBusConnection service_;
    bool ready_ = false;
};

TEST_F(AlarmSeen, TheRingingNoticeOnTheDesktopSnoozesAndStops) {
    NoticeDesk desk;
    ASSERT_TRUE(desk.ready());
    NotificationService& notices = desk.notices;
    QDBusConnection intruder = QDBusConnection::connectToBus(QString::fromStdString(desk.address()), "intruder");

    storeLaterRun(makeTone("long", 30));
    Form1& main = start();
    state.ToDoSet = true;
    state.ToDoText = "Take the bins out";
    clock.set(7, 0);
    setAlarm("7", "00", false);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.desktopNotice.available(); }, 5000));
    ASSERT_EQ(notices.shown.size(), 1u);
    const QList<QVariant>& notify = notices.shown[0];
    EXPECT_EQ(notify.value(0).toString(), "Quillon Dawnbell");
    EXPECT_EQ(notify.value(3).toString(), "Alarm");
    EXPECT_EQ(notify.value(4).toString(), "07:00 AM\nTake the bins out");
    EXPECT_EQ(notify.value(5).toStringList(), QStringList({"snooze", "Snooze", "stop", "Stop"}));

    // Another program on the bus cannot press the buttons.
    NotificationService::press(intruder, "snooze");
    QTest::qWait(300);
    EXPECT_FALSE(state.Snoozing);

    NotificationService::press(desk.service(), "snooze");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.Snoozing; }, 5000));
    EXPECT_EQ(main.MMPlayer.playState(), platform::MediaPlayer::Paused);

    NotificationService::press(desk.service(), "stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.AlarmRinging; }, 5000));
    EXPECT_FALSE(state.Snoozing);
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_EQ(main.MMPlayer.playState(), platform::MediaPlayer::Stopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.closed.empty(); }, 5000));
    EXPECT_EQ(notices.closed[0], NotificationService::kId);

    QDBusConnection::disconnectFromBus("intruder");
}

// No server or device, or a PulseAudio server that found no card and plays to its own null
// sink: the window says nothing will be heard when the alarm is armed and when it starts again
// armed, the desktop is told, and the ringing alarm blinks past its media and its ring time.
TEST_F(AlarmSeen, WithNoSoundOutputTheAlarmSaysSoAndBlinksUntilStopped) {
    NoticeDesk desk;
    ASSERT_TRUE(desk.ready());
    NotificationService& notices = desk.notices;

    struct Case {
        const char* what;
        bool noCardServer;
        const char* reason;
    };
    const Case cases[] = {
        {"no server", false, "no sound server or device answers"},
        {"a server with no card", true, "the sound server has no sound card, only its null output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mediatest::NoSoundOutput none(home);
        testsupport::TempFolder serverFolder{testsupport::Redirect::None};
        std::optional<mediatest::PulseNullSink> server;
        if (c.noCardServer) {
            server.emplace(serverFolder.path(), mediatest::PulseNullSink::Sink::NoCard);
            ASSERT_TRUE(server->ready());
        }
        notices.shown.clear();
        storeLaterRun(makeTone("short", 1));
        store.WriteSetting("RingMinutes", "1");
        start();
        clock.set(6, 59);
        setAlarm("7", "00", false);
        ASSERT_TRUE(state.AlarmArmed);
        EXPECT_TRUE(form->soundless());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.shown.empty(); }, 5000));
        EXPECT_EQ(notices.shown[0].value(3).toString(), "Quillon Dawnbell: no sound");
        EXPECT_TRUE(notices.shown[0].value(4).toString().startsWith(QString("No sound can be heard: ") + c.reason));

        Form1& main = start();  // as at login, with the alarm armed
        EXPECT_TRUE(main.soundless());
        EXPECT_TRUE(main.NoticeLabel->isVisibleTo(&main));
        EXPECT_EQ(main.NoticeLabel->text(), kNoSoundNotice);

        clock.set(7, 0);
        main.Timer2_Timer();
        ASSERT_TRUE(state.AlarmRinging);
        EXPECT_TRUE(main.Flash.isActive());
        EXPECT_EQ(main.NoticeLabel->text(), kNoSoundNotice);
        EXPECT_TRUE(main.NoticeLabel->toolTip().startsWith(QString("No sound can be heard: ") + c.reason))
            << main.NoticeLabel->toolTip().toStdString();
        EXPECT_LE(main.NoticeLabel->fontMetrics().horizontalAdvance(kNoSoundNotice),
                  main.NoticeLabel->contentsRect().width());
        clock.set(7, 5);  // past the ring time, and past the end of the media: nobody has seen it yet
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.MMPlayer.position() > 0.8; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.MMPlayer.position() < 0.5; }, 5000));  // over, or round again
        main.Timer2_Timer();
        EXPECT_TRUE(state.AlarmRinging);
        EXPECT_TRUE(main.Flash.isActive());
        EXPECT_EQ(main.MMPlayer.playState(), platform::MediaPlayer::Playing);

        main.stopAlarm();
        EXPECT_FALSE(state.AlarmRinging);
        EXPECT_FALSE(main.Flash.isActive());
        form.reset();  // the player lets go of the server before it ends
    }
}

}  // namespace
}  // namespace dawnbell::test
