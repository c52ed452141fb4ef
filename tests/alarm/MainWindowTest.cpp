#include <QSystemTrayIcon>

#include <fstream>
#include <QTest>

#include "AlarmFixture.h"
#include "alarm/forms/CalendarTrayIcon.h"
#include "alarm/forms/Form3.h"

namespace dawnbell::test {
namespace {

using MainWindow = AlarmFixture;

TEST_F(MainWindow, FirstRunWelcomesOnceThenTheLaterPathReadsTheStore) {
    Form1& first = start();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, "Welcome to Quillon Dawnbell");
    EXPECT_TRUE(prompter.asked[0].text.startsWith(
        "Welcome to Quillon Dawnbell v2.0, before setting your alarm, please hit the open button and select a media "
        "file. These can be found under the windows directory, or downloadable at "));
    EXPECT_EQ(first.AlarmTimeLabel->text(), "07:00 AM");
    EXPECT_TRUE(pings.empty());  // no statistics host named: nothing is sent
    EXPECT_EQ(first.windowTitle(), "Quillon Dawnbell v2.0");
    EXPECT_EQ(first.MMPlayer.volume(), -53);  // the preset volume reaches the player at once
    prompter.answers = {Answer::Yes};
    first.close();
    EXPECT_EQ(store.ReadSetting("Volume"), "7");

    prompter.asked.clear();
    // A fade speed of 0 is replaced by 20 without a word, while the negative speed in the range
    // test below is reported.
    store.WriteSetting("FadeSpeed", "0");
    Form1& later = start();
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_EQ(state.Volume, 7);
    EXPECT_EQ(later.MMPlayer.volume(), -53);
    EXPECT_EQ(state.FadeSpeed, 20);
    EXPECT_EQ(state.SnoozeLength, 5);
    EXPECT_TRUE(state.FailSafe);
    EXPECT_TRUE(state.MainViewShown);
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_FALSE(later.Timer1.isActive());
    EXPECT_FALSE(later.TimeUntilAlarmLabel->isVisibleTo(&later));
    EXPECT_TRUE(later.AlarmTimeLabel->isVisibleTo(&later));
}

TEST_F(MainWindow, FirstRunPingsTheNamedStatisticsHost) {
    store.WriteSetting("StatsHost", "stats.example.org");
    start();
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0], "http://stats.example.org/hit?act=inst");
}

TEST_F(MainWindow, StoredValuesOutsideTheirRangesTakeTheDefaultsWithOneMessage) {
    storeLaterRun();
    store.WriteSetting("Volume", "99999999999");
    store.WriteSetting("FadeSpeed", "-20");
    store.WriteSetting("SnoozeLength", "-5");
    // Hour and minute are judged as a pair: the valid 19 is given up along with the bad 67, and
    // the alarm falls back to 7:00 and not to 19:00.
    store.WriteSetting("AlarmMinute", "67");
    store.WriteSetting("AlarmHour", "19");
    Form1& main = start();
    EXPECT_EQ(state.Volume, 7);
    EXPECT_EQ(main.MMPlayer.volume(), -53);
    EXPECT_EQ(state.FadeSpeed, 20);
    EXPECT_EQ(state.SnoozeLength, 5);
    EXPECT_EQ(main.AlarmTimeLabel->text(), "07:00 AM");
    EXPECT_EQ(store.ReadSetting("AlarmMinute"), "0");  // the dialog opens with the time that stands in
    ASSERT_EQ(prompter.asked.size(), 1u);
    const QString& text = prompter.asked[0].text;
    // The volume of 99999999999 is a number, if far too large, so it must be reported as out of
    // range and not as unreadable text.
    EXPECT_FALSE(text.contains("not a whole number"));
    for (const char* named : {"Volume 99999999999 is out of range", "FadeSpeed -20 is out of range",
                              "SnoozeLength -5 is out of range", "alarm time 19:67 is out of range"})
        EXPECT_TRUE(text.contains(named)) << named;

    prompter.asked.clear();
    storeLaterRun();
    store.WriteSetting("Volume", "loud");
    // 547 is one above the longest snooze. A stored value past the limit gets the default 5; it is
    // not cut to 546 as in the settings dialog.
    store.WriteSetting("SnoozeLength", "547");
    start();
    EXPECT_EQ(state.Volume, 7);
    EXPECT_EQ(state.SnoozeLength, 5);
    EXPECT_TRUE(prompter.wasAsked("The stored Volume \"loud\" is not a whole number"));
    EXPECT_TRUE(prompter.asked[0].text.contains("SnoozeLength 547 is out of range"));
}

// A settings file grown past what the reader takes is not a first run: the armed alarm at its
// start is armed again, the user is told why nothing will be saved, and the file stays as it was.
TEST_F(MainWindow, AnOversizedProfileSaysSoAndKeepsItsArmedAlarm) {
    const std::string path = alarmtest::profilePath(home);
    {
        std::ofstream file(path);
        file << "[Quillon Dawnbell]\nRunBefore=1\nAlarmHour=6\nAlarmMinute=30\nAlarmArmed=1\nVolume=3\n";
        for (int i = 0; i < 80000; ++i) file << "; " << std::string(60, 'x') << "\n";
    }
    const std::string before = testsupport::readFile(path);
    ASSERT_GT(before.size(), platform::kMaxProfileBytes);
    Form1& main = start();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_TRUE(prompter.asked[0].text.startsWith("The settings file " + QString::fromStdString(path) +
                                                  " is larger than 4 MB"));
    EXPECT_FALSE(prompter.wasAsked("Welcome"));
    EXPECT_TRUE(state.AlarmArmed);
    EXPECT_EQ(state.AlarmHour, 6);
    EXPECT_EQ(state.Volume, 3);
    EXPECT_EQ(main.AlarmTimeLabel->text(), "06:30:00 AM");
    prompter.answers = {Answer::Yes};
    main.close();
    EXPECT_TRUE(testsupport::readFile(path) == before);
}

TEST_F(MainWindow, ExitAsksAndWritesTheSettingsOnYes) {
    storeLaterRun();
    Form1& main = start();
    state.Volume = 3;
    state.SnoozeLength = 9;
    state.SongPath = "/music/wake.mp3";

    prompter.answers = {Answer::No};
    EXPECT_FALSE(main.close());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompter.wasAsked("Are you sure you want to exit Quillon Dawnbell?"));
    EXPECT_EQ(prompter.asked.back().title, "Quillon Dawnbell v2.0");

    prompter.answers = {Answer::Yes};
    main.close();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(store.ReadSetting("Volume"), "3");
    EXPECT_EQ(store.ReadSetting("SnoozeLength"), "9");  // written as "Snoozelength", the same key
    EXPECT_EQ(store.ReadSetting("FailSafe"), "False");
    EXPECT_EQ(store.ReadSetting("SongPath"), "/music/wake.mp3");
    EXPECT_EQ(main.tray().icon(), nullptr);
}

// A long to-do message is shown whole in a smaller face, or, past what the smallest face holds,
// whole in the label's tip.
TEST_F(MainWindow, TheToDoMessageIsShownWhole) {
    storeLaterRun();
    Form1& main = start();
    const std::string shortText = "Take the bins out";
    std::string longer, longest;
    for (int i = 0; i < 14; ++i) longer += "water the plants ";
    for (int i = 0; i < 80; ++i) longest += "water the plants ";
    const std::string address = "https://example.org/" + std::string(60, 'p');  // one word wider than a line
    main.setToDoLabel("To Do Message: \r" + shortText);
    EXPECT_EQ(main.ToDoLabel->font().pixelSize(), 10);
    EXPECT_TRUE(main.ToDoLabel->toolTip().isEmpty());
    main.setToDoLabel("To Do Message: \r" + longer);
    EXPECT_LT(main.ToDoLabel->font().pixelSize(), 10);
    EXPECT_GE(main.ToDoLabel->font().pixelSize(), 7);
    EXPECT_TRUE(main.ToDoLabel->toolTip().isEmpty());
    for (const std::string& text : {longest, address}) {
        main.setToDoLabel("To Do Message: \r" + text);
        EXPECT_EQ(main.ToDoLabel->toolTip(), "To Do Message: \n" + QString::fromStdString(text)) << text;
    }
}

// A notice keeps to its row, clear of the media path and the countdown, whole in a smaller face
// or cut short with the whole in its tip; while it shows, the path keeps to its first line, its
// whole in its tip, and has its two lines back when the notice goes.
TEST_F(MainWindow, EveryNoticeFitsItsRowBesideTheMediaPath) {
    storeLaterRun();
    Form1& main = start();
    const std::string path = home.path() + "/Music/Dawn chorus/Larks and thrushes in the morning.mp3";
    main.openMedia(path);
    const QString wholePath = QString::fromStdString(path);
    const QString notices[] = {
        "Missed alarm at 07:00",
        "Media did not play: built-in alarm sound",
        "Media not found: no alarm sound could be made",
        QString("The login start entry could not be written ").repeated(3),
    };
    for (const QString& notice : notices) {
        SCOPED_TRACE(notice.toStdString());
        main.showNotice(notice);
        ASSERT_TRUE(main.NoticeLabel->isVisibleTo(&main));
        const QRect row = main.NoticeLabel->geometry();
        EXPECT_FALSE(row.intersects(main.Label6->geometry()));
        EXPECT_FALSE(row.intersects(main.TimeUntilAlarmLabel->geometry()));
        EXPECT_LE(row.bottom(), main.MMPlayerBar->geometry().top());
        const QFontMetrics metrics = main.NoticeLabel->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(main.NoticeLabel->text()), main.NoticeLabel->contentsRect().width());
        EXPECT_LE(metrics.height(), main.NoticeLabel->contentsRect().height());
        if (main.NoticeLabel->text() == notice)
            EXPECT_TRUE(main.NoticeLabel->toolTip().isEmpty());
        else
            EXPECT_EQ(main.NoticeLabel->toolTip(), notice);
        EXPECT_LE(main.Label6->fontMetrics().horizontalAdvance(main.Label6->text()),
                  main.Label6->contentsRect().width());
        EXPECT_EQ(main.Label6->toolTip(), wholePath);
    }
    main.showNotice(notices[1]);  // after a longer one: as large a face as it fits, whole
    EXPECT_EQ(main.NoticeLabel->text(), notices[1]);

    main.showNotice({});
    EXPECT_EQ(main.Label6->text(), wholePath);
    EXPECT_TRUE(main.Label6->toolTip().isEmpty());
    EXPECT_GE(main.Label6->height(), 2 * main.Label6->fontMetrics().lineSpacing());
}

TEST_F(MainWindow, TheAlarmTimeFitsItsLabelInTheLabelsFont) {
    storeLaterRun();
    Form1& main = start();
    setAlarm("7", "44", true);
    ASSERT_EQ(main.AlarmTimeLabel->text(), "07:44:00 PM");
    // Measured in the label's own font and against its contents rectangle, as a frame or margin
    // takes room from the text. Two times are tried because glyph widths may differ in a
    // proportional font.
    QFontMetrics metrics(main.AlarmTimeLabel->font());
    EXPECT_GE(main.AlarmTimeLabel->contentsRect().width(), metrics.horizontalAdvance("07:44:00 PM"));
    EXPECT_GE(main.AlarmTimeLabel->contentsRect().width(), metrics.horizontalAdvance("12:00:00 AM"));
    // It still leaves the media column alone.
    EXPECT_LE(main.AlarmTimeLabel->geometry().right(), main.Label2->geometry().left());
}

TEST_F(MainWindow, WindowSlidesOpenAndShut) {
    storeLaterRun();
    Form1& main = start();
    int collapsed = main.height();
    main.CollapseWindow();  // already collapsed: nothing
    EXPECT_EQ(main.heightTwips(), 2370);
    main.ExpandWindow();
    EXPECT_EQ(main.heightTwips(), 2840);
    // The slide adds 470 twips, which at 15 twips to the pixel is a little over 31 pixels, so more
    // than 30 must show on screen.
    EXPECT_GT(main.height(), collapsed + 30);
    EXPECT_TRUE(main.Command5->isDefault());
    // Focus is put on another control first, so that Enter has to reach the snooze button through
    // its default role.
    main.Command2->setFocus();
    QTest::keyClick(&main, Qt::Key_Return);  // Enter is Snooze now; with nothing playing it collapses
    EXPECT_EQ(main.heightTwips(), 2370);
    main.ExpandWindow();
    // A second expansion adds its height again, so two calls to CollapseWindow are needed to get
    // back to 2370.
    main.ExpandWindow();
    main.CollapseWindow();  // at most 470 twips a call
    EXPECT_EQ(main.heightTwips(), 2840);
    main.CollapseWindow();
    EXPECT_EQ(main.heightTwips(), 2370);
    // Pixel height must match the start exactly: rounding from twips may not add up over several
    // slides.
    EXPECT_EQ(main.height(), collapsed);
}

TEST_F(MainWindow, TrayDoubleClickBringsTheMainWindowBack) {
    storeLaterRun();
    Form1& main = start();
    main.Command4->click();
    ASSERT_NE(main.form3(), nullptr);
    EXPECT_FALSE(state.MainViewShown);
    EXPECT_FALSE(main.isVisible());

    main.Form_MouseMove(512);  // a plain move over the icon: nothing
    EXPECT_FALSE(state.MainViewShown);
    main.Form_MouseMove(CalendarTrayIcon::kDoubleClick);
    EXPECT_TRUE(state.MainViewShown);
    // Checked without letting the event loop run first, so the bar must already be gone when the
    // double click has been handled.
    EXPECT_EQ(main.form3(), nullptr);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(store.ReadSetting("View2Top"), "");  // the tray does not store the bar's place

    // There may be no icon where the desktop offers no system tray, so the tooltip is checked only
    // if one exists.
    if (main.tray().icon()) {
        EXPECT_EQ(main.tray().icon()->toolTip(), "Double Click to Show Quillon Dawnbell");
    }
}

TEST_F(MainWindow, OpeningMediaOffersTagInfoOnlyForMp3Files) {
    storeLaterRun();
    Form1& main = start();
    main.openMedia(makeTone("wake", 0.5));
    EXPECT_TRUE(main.Command3->isEnabled());
    EXPECT_EQ(main.Label6->text().toStdString(), state.SongPath);
    EXPECT_EQ(store.ReadSetting("SongPath"), state.SongPath);  // kept at once, not only at the exit
    EXPECT_EQ(main.MMPlayer.openState(), platform::MediaPlayer::Open);
    EXPECT_EQ(main.MMPlayer.playState(), platform::MediaPlayer::Stopped);
    main.openMedia("/home/u/Music.mp3/wake.ogg");
    EXPECT_FALSE(main.Command3->isEnabled());
}

TEST_F(MainWindow, MediaDetailsComeFromTheTagOrThePath) {
    storeLaterRun();
    std::string tagged = makeTone("tagged", 0.5);
    std::string command =
        "lame --quiet -b 64 --id3v1-only --ta Dawnchorus --tt Lark '" + home.path() + "/tagged.wav' '" + tagged + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string plain = home.path() + "/plain.wav";
    ASSERT_EQ(std::system(("sox -q -n -r 22050 -c 1 '" + plain + "' synth 0.2 sine 440").c_str()), 0);

    Form1& main = start(true);
    main.openMedia(tagged);
    EXPECT_EQ(main.Label2->text(), "Dawnchorus" + QString(20, ' '));  // fields keep their padding

    EXPECT_EQ(main.Label5->text(), "Lark" + QString(26, ' '));
    main.Command4->click();
    EXPECT_EQ(main.form3()->Label3->text(), "Song:  Dawnchorus" + QString(20, ' '));
    // Tags and paths are outside text: a "<b>" in them must show as it stands.
    for (QLabel* label : {main.Label2, main.Label5, main.Label6, main.form3()->Label3})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    main.form3()->Label5_Click();

    main.openMedia(plain);  // no tag: the path changes, artist and title stay
    EXPECT_EQ(main.Label6->text().toStdString(), plain);
    EXPECT_TRUE(main.Label2->text().startsWith("Dawnchorus"));
    EXPECT_FALSE(main.Command3->isEnabled());
    main.Command4->click();
    EXPECT_EQ(main.form3()->Label3->text().toStdString(), "Media: " + plain);
    EXPECT_TRUE(main.form3()->Label3->toolTip().isEmpty());  // it fits
    main.form3()->Label5_Click();
    const std::string longName = home.path() + "/" + std::string(90, 'n') + ".wav";
    main.openMedia(longName);
    main.Command4->click();
    EXPECT_EQ(main.form3()->Label3->toolTip().toStdString(), "Media: " + longName);  // too long for the bar

    main.openMedia(tagged);
    // A restart shows the chosen media at once, not only after the next Open.
    Form1& again = start(true);
    EXPECT_EQ(again.Label6->text().toStdString(), tagged);
    EXPECT_TRUE(again.Label5->text().startsWith("Lark"));
}

}  // namespace
}  // namespace dawnbell::test
