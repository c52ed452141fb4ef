/*
 * Drives the alarm clock's dialogs through their own widgets and checks what each leaves in the
 * shared state, in the stored settings and on the main window. Each AlarmFixture test first writes
 * settings with storeLaterRun, then start() builds the main window from them, and the dialogs are
 * opened from that window. Questions go to a recording prompter and the clock is set by hand, so
 * no test waits for a user or for the time of day. Closed dialogs are deleted by the event loop,
 * which is why short waits stand between closing one and opening the next.
 */
#include <filesystem>
#include <fstream>

#include <QPointer>
#include <QTest>
#include <QTimer>

#include "AlarmFixture.h"
#include "alarm/forms/Form2.h"
#include "alarm/forms/Form3.h"
#include "alarm/forms/Form4.h"
#include "alarm/forms/Form5.h"
#include "alarm/forms/FrmAbout.h"

namespace dawnbell::test {
namespace {

using Dialogs = AlarmFixture;

TEST_F(Dialogs, MessageBoxesAreWideEnoughForTheirTitles) {
    QWidget parent;
    parent.show();
    int width = 0;
    // Queued before ask() because ask() returns only once the box is closed. The zero timer fires
    // inside the box's own event loop, measures the box and closes it, which lets ask() return.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->close();
    });
    QtPrompter().ask(&parent, "Dawnbell Message", "Bins", Buttons::Ok, Icon::Exclamation);
    // Bold text is normally wider than the plain font, so measuring the title in bold gives the
    // stricter bound. The extra 100 pixels are room beside the title.
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance("Dawnbell Message") + 100);
}

TEST_F(Dialogs, AlarmSettingOpensWithTheStoredTimeOnTheTwelveHourClock) {
    storeLaterRun();
    Form1& main = start();
    struct Case {
        const char* hour;
        const char* minute;
        const char* h;
        const char* m;
        bool pm;
    };
    // Afternoon hours lose twelve and are padded to two digits, so 19:05 reads 07:05 PM. Hour 0 is
    // the special case: 0:30 must read 12:30 AM, not 00:30.
    for (const Case& c : {Case{"19", "5", "07", "05", true}, Case{"0", "30", "12", "30", false}}) {
        store.WriteSetting("AlarmHour", c.hour);
        store.WriteSetting("AlarmMinute", c.minute);
        Form2* dialog = main.showForm2();
        EXPECT_EQ(dialog->Text1->text(), c.h);
        EXPECT_EQ(dialog->Text2->text(), c.m);
        EXPECT_EQ(dialog->Option2->isChecked(), c.pm);
        EXPECT_EQ(dialog->Option1->isChecked(), !c.pm);
        EXPECT_TRUE(dialog->Check1->isChecked());
        dialog->close();
        QTest::qWait(10);  // closing unloads it
        EXPECT_EQ(main.form2(), nullptr);
    }
}

// A dialog asked for straight after one closed, before the closed one is gone, is a new one,
// open and reading the stored settings, that outlives the closed one's deletion.
TEST_F(Dialogs, ADialogAskedForJustAfterOneClosedIsANewOne) {
    storeLaterRun();
    Form1& main = start();
    // A QPointer turns null when its object is deleted, so the test can tell a closed dialog from
    // a deleted one without touching freed memory.
    QPointer<Form2> closed = main.showForm2();
    closed->Command2->click();      // Cancel
    ASSERT_FALSE(closed.isNull());  // its deletion waits for the event loop
    EXPECT_EQ(main.form2(), nullptr);
    // Changed between the two openings so that a reused dialog would show itself by the old hour.
    // The new one must read 19 as 07 with Option2, the PM choice, checked.
    store.WriteSetting("AlarmHour", "19");
    QPointer<Form2> next = main.showForm2();
    ASSERT_FALSE(next.isNull());
    // Compared while the closed dialog still exists, so the two addresses cannot match through
    // reused memory.
    EXPECT_NE(next.data(), closed.data());
    EXPECT_EQ(main.form2(), next.data());
    EXPECT_EQ(next->Text1->text(), "07");
    EXPECT_TRUE(next->Option2->isChecked());
    // The late deletion of the old dialog must not clear the window's pointer to the new one; the
    // checks after this wait would catch that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 2000));
    ASSERT_FALSE(next.isNull());
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(main.form2(), next.data());

    // The settings dialog keeps the same rule, here closed with close() instead of its Cancel
    // button.
    QPointer<Form4> settings = main.showForm4();
    settings->close();
    QPointer<Form4> settingsAgain = main.showForm4();
    EXPECT_NE(settingsAgain.data(), settings.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isNull(); }, 2000));
    EXPECT_FALSE(settingsAgain.isNull());
    EXPECT_EQ(main.form4(), settingsAgain.data());
}

TEST_F(Dialogs, SetWithAlarmOnClearedStoresTheTimeButSwitchesTheAlarmOff) {
    storeLaterRun();
    Form1& main = start();
    clock.set(6, 0);
    setAlarm("7", "15", true);
    ASSERT_TRUE(state.AlarmArmed);
    // Lets the event loop delete the dialog that Set closed before the next one is opened.
    QTest::qWait(10);
    // The last argument clears the alarm-on box. The entry 9:45 PM is still stored as 21:45, but
    // the alarm armed for 19:15 is dropped and its countdown goes.
    setAlarm("9", "45", true, false);
    EXPECT_EQ(store.ReadSetting("AlarmHour"), "21");
    EXPECT_EQ(store.ReadSetting("AlarmMinute"), "45");
    EXPECT_EQ(state.AlarmHour, 21);
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_FALSE(main.Timer1.isActive());
    EXPECT_FALSE(main.TimeUntilAlarmLabel->isVisibleTo(&main));
}

TEST_F(Dialogs, SetWithEntriesThatAreNoTimeSaysSoAndStaysOpen) {
    storeLaterRun();
    Form1& main = start();
    // One entry is no number and the other is a number beyond 59, so both parsing and range are
    // covered.
    for (auto [hour, minute] : {std::pair{"x", "00"}, std::pair{"7", "75"}}) {
        prompter.asked.clear();
        setAlarm(hour, minute, false);
        ASSERT_TRUE(prompter.wasAsked("There was an error"));
        EXPECT_EQ(prompter.asked.back().title, "Error");
        EXPECT_TRUE(main.form2()->isVisible());
        EXPECT_FALSE(state.AlarmArmed);
        // A refused entry writes nothing, so the hour stays as storeLaterRun left it.
        EXPECT_EQ(store.ReadSetting("AlarmHour"), "7");
    }
}

TEST_F(Dialogs, ToDoMessageIsPostedAndShownWhenTheAlarmIsSet) {
    storeLaterRun();
    store.WriteSetting("todomsg", "Water the plants");
    Form1& main = start();
    Form2* alarmSetting = main.showForm2();
    alarmSetting->Command3->click();
    // Command3 has already opened the editor; showForm5 hands back that open one.
    Form5* editor = main.showForm5();
    EXPECT_EQ(editor->Text1->toPlainText(), "Water the plants");
    editor->Text1->setPlainText("Call the plumber");
    editor->Command1->click();
    EXPECT_TRUE(state.ToDoSet);
    EXPECT_EQ(state.ToDoText, "Call the plumber");
    EXPECT_EQ(main.ToDoLabel->text(), "To Do Message:");  // changes only when the alarm is set
    setAlarm("7", "00", false);
    EXPECT_EQ(main.ToDoLabel->text(), "To Do Message: \nCall the plumber");
    EXPECT_EQ(store.ReadSetting("todomsg"), "Water the plants");
}

TEST_F(Dialogs, SettingsApplyTheVolumeAtOnceAndCheckTheSnoozeLength) {
    storeLaterRun();
    Form1& main = start();
    Form4* settings = main.showForm4();
    EXPECT_EQ(settings->Slider1->value(), 7);
    EXPECT_EQ(settings->Slider2->value(), 100);
    EXPECT_EQ(settings->Text1->text(), "5");
    EXPECT_FALSE(settings->Check1->isChecked());
    EXPECT_EQ(settings->Label3->text(), "Snooze Durration (mins)");
    EXPECT_EQ(settings->RingMinutesBox->value(), 0);
    EXPECT_EQ(settings->RingMinutesBox->text(), "Off (the media plays once)");

    settings->Text1->setText("soon");
    // Moved together with the bad snooze text to show that the check comes before any value is
    // applied: the volume must still be 7 after the click.
    settings->Slider1->setValue(3);
    settings->Command1->click();
    EXPECT_TRUE(prompter.wasAsked("The snooze length must be a whole number of minutes"));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(state.Volume, 7);  // nothing applied

    settings->Text1->setText("600");
    settings->Check1->setChecked(true);
    settings->RingMinutesBox->setValue(15);
    settings->Command1->click();
    // A length above the limit is cut to it, not refused: 600 becomes 546, and the stored value is
    // the cut one.
    EXPECT_EQ(state.SnoozeLength, 546);
    EXPECT_EQ(state.RingMinutes, 15);
    EXPECT_EQ(state.Volume, 3);
    EXPECT_TRUE(state.FailSafe);
    // Player volume is not linear in the slider level: level 7 gives -53, level 3 gives -1055.
    EXPECT_EQ(main.MMPlayer.volume(), -1055);
    // Kept at once, not only at a confirmed exit.
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(store.ReadSetting("Volume"), "3");
    EXPECT_EQ(store.ReadSetting("SnoozeLength"), "546");
    EXPECT_EQ(store.ReadSetting("RingMinutes"), "15");
    EXPECT_EQ(store.ReadSetting("FailSafe"), "True");

    QTest::qWait(10);
    settings = main.showForm4();
    EXPECT_EQ(settings->RingMinutesBox->value(), 15);
    settings->Command3->click();
    ASSERT_EQ(clockChecks.size(), 1u);
    // The recorded pair holds the window the check was asked for and a flag, which is true for
    // this button and false for the check made when an alarm is set with FailSafe on.
    EXPECT_EQ(clockChecks[0].first, settings);
    EXPECT_TRUE(clockChecks[0].second);
}

// "Start at login": an autostart entry while an alarm is armed, unless the user chose otherwise
// in Settings; the entry is a valid desktop entry that starts the clock minimised.
TEST_F(Dialogs, StartAtLoginFollowsTheArmedAlarmUntilTheUserChooses) {
    const std::string entry = home.configHome() + "/autostart/dawnbell.desktop";
    storeLaterRun();
    Form1& main = start();
    EXPECT_FALSE(std::filesystem::exists(entry));
    clock.set(6, 0);
    setAlarm("7", "00", false);
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string text = testsupport::readFile(entry);
    EXPECT_NE(text.find("Exec="), std::string::npos);
    // The newline in the search requires the option to be the last thing on its line.
    EXPECT_NE(text.find(" --minimised\n"), std::string::npos) << text;
    // Needs desktop-file-validate on the PATH; without it the shell returns a nonzero status and
    // this fails.
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "'").c_str()), 0) << text;

    Form4* settings = main.showForm4();
    EXPECT_TRUE(settings->LoginStartBox->isChecked());
    EXPECT_TRUE(settings->LoginStartBox->text().contains("on by default while an alarm is armed"));
    settings->LoginStartBox->setChecked(false);
    settings->Command1->click();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(store.ReadSetting("StartAtLogin"), "0");
    // Arming again would create the entry by default, so its absence shows that the stored 0
    // outranks the armed alarm.
    setAlarm("7", "00", false);
    EXPECT_FALSE(std::filesystem::exists(entry));  // the user's choice stands

    QTest::qWait(10);
    settings = main.showForm4();
    settings->LoginStartBox->setChecked(true);
    settings->Command1->click();
    // With the box chosen, the entry must outlive the alarm, although by default it exists only
    // while one is armed.
    main.AlarmOff();
    EXPECT_TRUE(std::filesystem::exists(entry));
}

// "Rise gradually" (off unless chosen) starts the alarm silent and reaches the preset volume
// over the chosen time; the preset itself stays what the user set.
TEST_F(Dialogs, RiseGraduallyFadesInToThePresetVolume) {
    storeLaterRun(makeTone("long", 30));
    Form1& main = start();
    Form4* settings = main.showForm4();
    EXPECT_FALSE(settings->RiseBox->isChecked());
    settings->RiseBox->setChecked(true);
    settings->RiseSecondsBox->setValue(5);
    settings->Command1->click();
    EXPECT_EQ(store.ReadSetting("RiseSeconds"), "5");
    store.WriteSetting("RiseSeconds", "3");  // a short rise for the test

    clock.set(7, 0);
    setAlarm("7", "00", false);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    EXPECT_TRUE(main.Rise.isActive());
    // Read straight after the ring starts, before the rise has had time to climb.
    EXPECT_LT(main.MMPlayer.volume(), -1000);  // near silence at first
    // The rise timer stops itself at the preset, so its end marks the moment to compare volumes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Rise.isActive(); }, 10000));
    EXPECT_EQ(main.MMPlayer.volume(), -53);
    EXPECT_EQ(state.Volume, 7);
}

TEST_F(Dialogs, CompactBarShowsTheCountdownAndReturnsToItsPlace) {
    storeLaterRun();
    Form1& main = start();
    clock.set(6, 50);
    setAlarm("7", "00", false);
    main.Command4->click();
    Form3* bar = main.form3();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Label1->text(), "Alarm Time:  07:00 AM");
    EXPECT_EQ(bar->Label2->text(), "Count Down:    ");
    // The bar opens with an empty countdown and is filled by the next tick: 6:50 to 7:00 gives
    // 0:10.
    main.Timer1_Timer();
    EXPECT_EQ(bar->Label2->text(), "Count Down:   0:10");

    bar->move(100, 200);
    bar->dragBy(7, -50);
    EXPECT_EQ(bar->pos(), QPoint(107, 150));
    bar->Label5_Click();
    EXPECT_TRUE(state.MainViewShown);
    EXPECT_TRUE(main.isVisible());
    // Places are stored in twips, 15 to the pixel: 107 becomes 1605 and 150 becomes 2250.
    // Reopening the bar turns them back into the same pixels.
    EXPECT_EQ(store.ReadSetting("View2Left"), "1605");
    EXPECT_EQ(store.ReadSetting("View2Top"), "2250");
    QTest::qWait(10);
    EXPECT_EQ(main.form3(), nullptr);

    main.Command4->click();
    EXPECT_EQ(main.form3()->pos(), QPoint(107, 150));
    main.form3()->Label4_Click();  // close: stores the place and ends like a confirmed exit
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(store.ReadSetting("Snoozelength"), "5");
}

TEST_F(Dialogs, AboutBoxStartsTheSystemInformationToolFoundOnPath) {
    storeLaterRun();
    Form1& main = start();
    // The environment belongs to the whole process, so PATH is saved here and put back for the
    // tests that follow.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string tools = home.path() + "/bin";
    std::filesystem::create_directories(tools);
    ::setenv("PATH", tools.c_str(), 1);

    FrmAbout* about = main.showAbout();
    EXPECT_EQ(about->windowTitle(), "About Quillon Dawnbell");
    EXPECT_EQ(about->lblVersion->text(), "Version 2.0.0");
    // The folder on PATH is still empty, so no tool is found and the message appears.
    about->cmdSysInfo->click();
    EXPECT_TRUE(prompter.wasAsked("System Information Is Unavailable At This Time"));

    std::string marker = home.path() + "/started";
    std::string tool = tools + "/hardinfo";
    std::ofstream(tool) << "#!/bin/sh\necho \"$#\" > '" << marker << "'\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    prompter.asked.clear();
    about->cmdSysInfo->click();
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(prompter.asked.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(marker); }, 10000));
    // The shell creates the marker before echo writes to it, so the file can exist while still
    // empty.
    QTest::qWait(100);
    std::ifstream started(marker);
    std::string arguments;
    std::getline(started, arguments);
    EXPECT_EQ(arguments, "0");  // started bare, with no command line of text around it
}

}  // namespace
}  // namespace dawnbell::test
