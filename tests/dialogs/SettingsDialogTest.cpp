/*
 * Runs the settings launcher and the dialogs for lists and water with real clicks, keys and drops,
 * then compares the widgets with the settings object and the files on disk. Most tests build a
 * dialog over a local config and act on it directly. Where a call blocks in a modal dialog, the
 * answer is queued first and runs inside that dialog's event loop. The fixture gives each test its
 * own current folder, where Rillmere.ini is looked for, so a saved file can be loaded into a
 * second config and compared.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "source/dialogs/ListDialog.h"
#include "source/dialogs/SettingsLauncher.h"
#include "source/dialogs/WaterDialog.h"
#include "tests/support/TempFolder.h"

using namespace source;
namespace fs = std::filesystem;

namespace {

// A settings folder of our own: no "installdir", the current folder is the data folder.
class DialogTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with a data folder that holds
    // no Rillmere.ini. The save tests count on this: one of them takes the absence of the file as
    // proof that Cancel wrote nothing.
    void SetUp() override {
        testsupport::makeFolder(folder_.sub("data"));
        fs::current_path(folder_.sub("data"));
    }
    // Clicks the button of whatever modal dialog is up once the event loop runs.
    static void whenModal(std::function<void(QWidget*)> action) {
        // A zero timer fires only when an event loop runs, so whenModal must be called before the
        // blocking call whose dialog it answers. The action is copied into the timer because
        // whenModal has returned by then. The assertion leaves only this lambda: with no modal
        // dialog up, the action is skipped and the test is marked as failed.
        QTimer::singleShot(0, [action] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            action(modal);
        });
    }
    testsupport::TempFolder folder_;  // restores the current folder when it goes
};

// A list box's line as the user reads it, and picking one as a click does.
QString line(QListView* box, int row) { return box->model()->index(row, 0).data().toString(); }
bool isSelected(QListView* box, int row) { return box->selectionModel()->isSelected(box->model()->index(row, 0)); }
void select(QListView* box, int row) {
    // Select adds the line to the selection and clears nothing, so two calls leave two lines
    // selected. A plain mouse click, as clickLine makes it, replaces the selection instead.
    box->selectionModel()->select(box->model()->index(row, 0), QItemSelectionModel::Select);
}

void fillDirectories(configfilelist& section, int n) {
    for (int i = 0; i < n; ++i) section.directories.append("/pictures/d" + std::to_string(i));
}

// The return value carries no news: it lets ShownPictureList call this from its initializer list,
// through the member it sets.
bool fillFiles(configfilelist& section, int n) {
    for (int i = 0; i < n; ++i) section.files.append("/p/e" + std::to_string(i));
    return true;
}

// A shown "Picture list" dialog over settings of its own whose file list is /p/e0, /p/e1, ...
struct ShownPictureList {
    explicit ShownPictureList(int files) : filled(fillFiles(settings.pictures(), files)) { dialog.show(); }
    config settings;
    QString last;
    // Members are initialized in the order they are declared, so this one must stand after the
    // settings and before the dialog. The entries are then in place when the dialog is built over
    // them; moved below the dialog, it would add them behind the back of a dialog already built.
    bool filled;
    ListDialog dialog{settings.pictures(), "Picture list", last, nullptr};
};

TEST_F(DialogTest, ListDialogShowsNumberedLinesAndTheActiveListOnly) {
    config settings;
    fillDirectories(settings.pictures(), 3);
    settings.pictures().files.append("images\\sample.jpg");
    settings.pictures().selectedDirs[0] = 2;
    QString last;
    ListDialog dialog(settings.pictures(), "Picture list", last, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Picture list");
    EXPECT_EQ(dialog.enabledBox()->text(), "Enable Pictue Show");
    EXPECT_EQ(line(dialog.directoryList(), 1), "  2  /pictures/d1");
    EXPECT_TRUE(isSelected(dialog.directoryList(), 2));
    EXPECT_FALSE(isSelected(dialog.directoryList(), 0));
    EXPECT_EQ(dialog.playModeBox()->count(), 9);
    EXPECT_EQ(dialog.playModeBox()->currentText(), "Pick from all files randomly");
    EXPECT_FALSE(dialog.directoryList()->isEnabled()) << "files are the active list by default";
    EXPECT_TRUE(dialog.fileList()->isEnabled());
}

TEST_F(DialogTest, EscapeKeepsListEditsButNotTheFields) {
    config settings;
    fillDirectories(settings.pictures(), 4);
    QString last;
    ListDialog dialog(settings.pictures(), "Picture list", last, nullptr);
    dialog.show();
    // The click reaches the settings at once, without OK, and makes the folder list the active
    // one. That is why Top then moves a folder: d3 goes from row 3 to row 0.
    QTest::mouseClick(dialog.editDirectoriesBox(), Qt::LeftButton);
    EXPECT_EQ(settings.pictures().editDirectories, 1);
    EXPECT_TRUE(dialog.editDirectoriesBox()->isChecked());
    EXPECT_FALSE(dialog.editFilesBox()->isChecked());
    select(dialog.directoryList(), 3);
    QTest::mouseClick(dialog.button("Top"), Qt::LeftButton);
    EXPECT_EQ(line(dialog.directoryList(), 0), "  1  /pictures/d3");
    // Typed text stays in the edit box until the dialog is accepted, so after Escape the maximum
    // is still its default of 99, while the move made by Top has already reached the settings.
    dialog.maxFilesEdit()->setText("5");
    QTest::keyClick(&dialog, Qt::Key_Escape);

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings.pictures().directories.entry(0), "/pictures/d3");
    EXPECT_EQ(settings.pictures().editDirectories, 1);
    EXPECT_EQ(settings.pictures().maxFiles, 99) << "Escape takes no field";
}

// The buttons move and remove through the list box's model: lines renumber, the moved lines
// stay selected and the others are cleared, and the model keeps to Qt's rules throughout.
TEST_F(DialogTest, UpAndRemoveRenumberTheLinesAndKeepTheSelectionShape) {
    config settings;
    fillFiles(settings.pictures(), 10);
    QString last;
    ListDialog dialog(settings.pictures(), "Picture list", last, nullptr);
    // In Fatal mode a broken model rule ends the whole test program instead of failing one check.
    // The tester is attached before the first click so that it sees the moves as well as the
    // removal.
    QAbstractItemModelTester tester(dialog.fileList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    dialog.show();
    select(dialog.fileList(), 2);
    select(dialog.fileList(), 4);
    // Each click lifts both selected lines by one: rows 2 and 4 become 1 and 3, then 0 and 2. The
    // gap between them stays, so e2 and e4 do not close up.
    QTest::mouseClick(dialog.button("Up"), Qt::LeftButton);
    QTest::mouseClick(dialog.button("Up"), Qt::LeftButton);
    EXPECT_EQ(line(dialog.fileList(), 0), "  1  /p/e2");
    EXPECT_EQ(line(dialog.fileList(), 2), "  3  /p/e4");
    EXPECT_EQ(dialog.fileList()->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(isSelected(dialog.fileList(), 0));
    EXPECT_TRUE(isSelected(dialog.fileList(), 2));

    QTest::mouseClick(dialog.button("Remove"), Qt::LeftButton);
    // The loop below reads eight rows, so a wrong count stops the test here. Ten entries less the
    // two selected ones, e2 and e4, leave eight.
    ASSERT_EQ(dialog.fileList()->model()->rowCount(), 8);
    EXPECT_TRUE(dialog.fileList()->selectionModel()->selectedRows().isEmpty());
    const char* expected[] = {"/p/e0", "/p/e1", "/p/e3", "/p/e5", "/p/e6", "/p/e7", "/p/e8", "/p/e9"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(line(dialog.fileList(), i),
                  QString::fromStdString(numberedLine(static_cast<size_t>(i), expected[i])));
        EXPECT_EQ(settings.pictures().files.entry(static_cast<size_t>(i)), expected[i]);
    }
}

// Escape keeps list edits, so "Remove All" asks first; No keeps every entry.
TEST_F(DialogTest, RemoveAllAsksAndNoKeepsTheList) {
    ShownPictureList shown(3);
    config& settings = shown.settings;
    ListDialog& dialog = shown.dialog;
    // No has to come first: it leaves the three entries in place for the round that answers Yes
    // and empties the list.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        whenModal([&asked, answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            box->button(answer)->click();
        });
        // This click returns only after the message box has been answered, so the text in asked
        // and the counts below are final by then.
        QTest::mouseClick(dialog.button("Remove All"), Qt::LeftButton);
        EXPECT_TRUE(asked.contains("3 entries")) << asked.toStdString();
        size_t left = answer == QMessageBox::No ? 3 : 0;
        EXPECT_EQ(settings.pictures().files.count(), left);
        EXPECT_EQ(static_cast<size_t>(dialog.fileList()->model()->rowCount()), left);
    }
    EXPECT_TRUE(dialog.isVisible());
}

// Enter presses the focused button, in the launcher and in the list dialog alike; only where
// no button has the focus does it press OK.
TEST_F(DialogTest, EnterPressesTheFocusedButtonNotOk) {
    config settings;
    int displayOpened = 0;
    SettingsLauncher launcher(
        settings, [&](QWidget*) { ++displayOpened; }, nullptr);
    launcher.show();
    // Qt has two key codes here, Key_Return for the main key and Key_Enter for the one on the
    // number pad. Each must press the button once, which makes the count 2.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        launcher.button("Display Settings")->setFocus();
        QTest::keyClick(launcher.button("Display Settings"), key);
    }
    EXPECT_EQ(displayOpened, 2);
    EXPECT_TRUE(launcher.isVisible()) << "Enter on a group button closed the launcher";
    EXPECT_NE(launcher.result(), QDialog::Accepted);

    ShownPictureList shown(3);
    ListDialog& dialog = shown.dialog;
    select(dialog.fileList(), 0);
    // With the focus on Bottom, Return moves e0 from row 0 to row 2, the last of three, and the
    // dialog stays open. The same key in the edit box further down accepts the dialog and takes
    // the 7.
    dialog.button("Bottom")->setFocus();
    QTest::keyClick(dialog.button("Bottom"), Qt::Key_Return);
    EXPECT_EQ(shown.settings.pictures().files.entry(2), "/p/e0");
    EXPECT_TRUE(dialog.isVisible());
    dialog.maxFilesEdit()->setFocus();
    dialog.maxFilesEdit()->setText("7");
    QTest::keyClick(dialog.maxFilesEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shown.settings.pictures().maxFiles, 7);
}

// Where no other process can draw into a window of ours (here offscreen), the launcher has no
// preview and keeps its shape, and shows without a word.
TEST_F(DialogTest, WithoutX11TheLauncherHasNoPreview) {
    config settings;
    SettingsLauncher launcher(settings, {}, nullptr);
    // The size is noted before the preview is asked for, so that a launcher which made room for a
    // preview it cannot show would fail the comparison below.
    const QSize designed = launcher.size();
    EXPECT_EQ(launcher.addLivePreview(QString(TESSALY_BINARY_DIR) + "/dist/rillmere"), nullptr);
    launcher.show();
    EXPECT_EQ(launcher.size(), designed);
    EXPECT_EQ(launcher.findChild<LivePreview*>(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Space picks the current line alone, and typing finds a line by its path, not by the
// blanks and number in front of it.
TEST_F(DialogTest, SpaceSelectsOneLineAndTypingFindsThePath) {
    config settings;
    for (const char* name : {"alps.jpg", "beach.jpg", "city.jpg", "dunes.jpg"}) settings.pictures().files.append(name);
    QString last;
    ListDialog dialog(settings.pictures(), "Picture list", last, nullptr);
    dialog.show();
    QListView* box = dialog.fileList();
    box->setFocus();
    // NoUpdate moves the current line without selecting it, so the one selected line found
    // afterwards is the work of the Space key.
    box->selectionModel()->setCurrentIndex(box->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(isSelected(box, 1));
    EXPECT_EQ(box->currentIndex().row(), 1);
    box->keyboardSearch({});  // a new search, as after a pause
    // The shown text of row 3 begins with blanks and the number 4, so a search over that text
    // would not find a line starting with D. Reaching row 3 shows that the path, dunes.jpg, was
    // searched.
    QTest::keyClick(box, Qt::Key_D);
    EXPECT_EQ(box->currentIndex().row(), 3);
}

// A click on a line as the user makes it, with the keys held.
void clickLine(QListView* box, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // An item view takes its mouse events on the viewport, and visualRect gives its answer in
    // viewport coordinates, so both must refer to the same widget. The line has to be scrolled
    // into view for the click to hit it.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, keys, box->visualRect(box->model()->index(row, 0)).center());
}

// Rows are collected from top to bottom, so the result can be compared with a sorted list whatever
// the order of the clicks. The selection model promises no such order.
std::vector<int> selectedRows(QListView* box) {
    std::vector<int> rows;
    for (int row = 0; row < box->model()->rowCount(); ++row)
        if (isSelected(box, row)) rows.push_back(row);
    return rows;
}

TEST_F(DialogTest, ClickPicksOneLineShiftClickARangeCtrlClickAddsOne) {
    ShownPictureList shown(6);
    QListView* box = shown.dialog.fileList();
    clickLine(box, 0);
    // A plain click drops the earlier choice of row 0 and makes row 2 the start of the range, so
    // the Shift click on row 4 takes 2, 3 and 4.
    clickLine(box, 2);
    EXPECT_EQ(selectedRows(box), (std::vector<int>{2}));
    clickLine(box, 4, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(box), (std::vector<int>{2, 3, 4}));
    clickLine(box, 0, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(box), (std::vector<int>{0, 2, 3, 4}));
    // Ctrl toggles a line: row 0 was not selected and joined the others, while row 3 is selected
    // already and drops out.
    clickLine(box, 3, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(box), (std::vector<int>{0, 2, 4}));
}

// The dialog opens at its designed size and no smaller; grown, the list boxes take the room
// and the buttons keep to the right and bottom edges.
TEST_F(DialogTest, GrowingTheListDialogGrowsTheListBoxes) {
    ShownPictureList shown(0);
    ListDialog& dialog = shown.dialog;
    const QSize designed = dialog.size();
    EXPECT_EQ(dialog.minimumSize(), designed);
    const QRect directories = dialog.directoryList()->geometry(), files = dialog.fileList()->geometry();
    const QRect ok = dialog.button("OK")->geometry(), top = dialog.button("Top")->geometry();
    dialog.resize(designed + QSize(300, 200));
    // Resizing lays out the children through events, so these have to be handled before any
    // geometry is read. The size is then asserted, because each check below measures against a
    // growth of exactly 300 by 200.
    QApplication::processEvents();
    ASSERT_EQ(dialog.size(), designed + QSize(300, 200));

    EXPECT_EQ(dialog.fileList()->width(), files.width() + 300);
    EXPECT_EQ(dialog.directoryList()->width(), directories.width() + 300);
    // The two boxes share the 200 added pixels of height, so only the sum of their heights is
    // fixed. The next check makes sure that the folder box gets more than 50 of them and the file
    // box does not take nearly all.
    EXPECT_EQ(dialog.directoryList()->height() + dialog.fileList()->height(),
              directories.height() + files.height() + 200);
    EXPECT_GT(dialog.directoryList()->height(), directories.height() + 50);
    EXPECT_LT(dialog.directoryList()->geometry().bottom(), dialog.editFilesBox()->geometry().top());
    EXPECT_LT(dialog.editFilesBox()->geometry().bottom(), dialog.fileList()->geometry().top());
    EXPECT_EQ(dialog.button("OK")->geometry(), ok.translated(300, 200));
    // The file list itself slides down when the folder list above it grows, so the button's
    // distance from the top of the file list is compared, not its position in the dialog.
    EXPECT_EQ(dialog.button("Top")->geometry().top() - dialog.fileList()->geometry().top(), top.top() - files.top())
        << "the move buttons stay beside the file list";
    EXPECT_LT(dialog.fileList()->geometry().right(), dialog.button("Top")->geometry().left());
}

TEST_F(DialogTest, OkTakesClampedMaximumModeAndFolderSelection) {
    config settings;
    fillDirectories(settings.music(), 5);
    QString last;
    ListDialog dialog(settings.music(), "Mp3 File List", last, nullptr);
    // The number typed is far above the limit, and OK stores 9999 instead of refusing it or
    // keeping the old value.
    dialog.maxFilesEdit()->setText("123456789");
    dialog.playModeBox()->setCurrentIndex(2);
    dialog.randomizeBox()->setChecked(false);
    EXPECT_FALSE(dialog.includeSubfoldersBox()->isChecked());
    dialog.includeSubfoldersBox()->setChecked(true);
    // The selected folders are stored as row numbers counted from 0, in rising order, with -1 in
    // the slot after the last one: rows 1 and 4 give 1, 4, -1.
    select(dialog.directoryList(), 1);
    select(dialog.directoryList(), 4);
    dialog.accept();
    EXPECT_EQ(settings.music().maxFiles, 9999);
    EXPECT_EQ(settings.music().playMode, 2);
    EXPECT_EQ(settings.music().randomizeOrder, 0);
    EXPECT_EQ(settings.music().includeSubfolders, 1);
    EXPECT_EQ(settings.music().selectedDirs[0], 1);
    EXPECT_EQ(settings.music().selectedDirs[1], 4);
    EXPECT_EQ(settings.music().selectedDirs[2], -1);
}

TEST_F(DialogTest, PickersAppendToTheirOwnListWhicheverIsActive) {
    config settings;
    FileFilter offered;
    QString startedAt = "unset";
    ListPickers pickers;
    pickers.folder = [&](const QString& start) {
        startedAt = start;
        return QString("/music/albums");
    };
    pickers.files = [&](QWidget*, const FileFilter& filter) {
        offered = filter;
        return QStringList{"/music/a.mp3", "/music/b.mp3"};
    };
    QString last;
    ListDialog dialog(settings.music(), "Mp3 File List", last, nullptr, pickers);
    QTest::mouseClick(dialog.button("Add Files"), Qt::LeftButton);
    EXPECT_EQ(offered.description, ".mp3");
    EXPECT_EQ(offered.pattern, "*.mp3;");
    EXPECT_EQ(line(dialog.fileList(), 1), "  2  /music/b.mp3");
    // The file list is the active one by default, yet the folder goes to the folder list. The same
    // folder is chosen twice and both entries count, so the list does not drop duplicates.
    QTest::mouseClick(dialog.button("Add Directory"), Qt::LeftButton);
    QTest::mouseClick(dialog.button("Add Directory"), Qt::LeftButton);
    EXPECT_EQ(startedAt, "/music/albums") << "the picker reopens at the last folder chosen";
    EXPECT_EQ(settings.music().directories.count(), 2u);
    EXPECT_EQ(settings.music().files.count(), 2u);
}

// The system's file picker, answered as a user would: it opens where the last run's picker
// was left, and picking a file in another folder moves it there for the next run.
TEST_F(DialogTest, FilePickerReopensInTheLastFolderAcrossRuns) {
    const std::string albums = folder_.sub("albums"), singles = folder_.sub("singles");
    for (const std::string& folder : {albums, singles}) testsupport::makeFolder(folder);
    std::ofstream(albums + "/a.mp3") << "a";
    std::ofstream(singles + "/b.mp3") << "b";

    QString opened;
    // Each call makes its own config, start folder and dialog, so none of these can carry a folder
    // over to the next call. What the next picker remembers has to come from outside them.
    const auto pickIn = [&](const std::string& folder, const char* name) {
        config settings;
        QString last;
        ListDialog dialog(settings.music(), "Mp3 File List", last, nullptr);  // a new run's dialog
        whenModal([&opened, folder, name](QWidget* modal) {
            auto* picker = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(picker, nullptr);
            // The folder is noted before the picker is moved, so it tells where the picker opened
            // and not where the file was chosen.
            opened = picker->directory().absolutePath();
            picker->setDirectory(QString::fromStdString(folder));
            picker->selectFile(name);
            // QFileDialog makes accept() protected, so it is called by its slot name through the
            // meta-object.
            QMetaObject::invokeMethod(picker, "accept");
        });
        QTest::mouseClick(dialog.button("Add Files"), Qt::LeftButton);
        ASSERT_EQ(settings.music().files.count(), 1u);
        EXPECT_EQ(settings.music().files.entry(0), folder + "/" + name);
    };
    pickIn(albums, "a.mp3");
    // The value checked after a call is the folder chosen in the call before it: the second picker
    // opens in albums, and the third in singles.
    pickIn(singles, "b.mp3");
    EXPECT_EQ(opened.toStdString(), albums);
    pickIn(singles, "b.mp3");
    EXPECT_EQ(opened.toStdString(), singles);
    EXPECT_TRUE(fs::exists(folder_.configHome() + "/tessaly/rillmere-pickers.ini"));

    fs::remove_all(singles);  // a remembered folder that is gone is not offered
    std::ofstream(albums + "/c.mp3") << "c";
    pickIn(albums, "c.mp3");
    EXPECT_NE(opened.toStdString(), singles);
}

// The folder picker likewise: a new run's first "Add Directory" opens where the last run chose.
TEST_F(DialogTest, FolderPickerReopensInTheLastFolderAcrossRuns) {
    const std::string years = folder_.sub("years");
    testsupport::makeFolder(years);
    QString opened;
    // Both runs write to the same variable, so the check after the loop sees where the second
    // picker opened. Its config and start string are new, so the folder must have been remembered
    // from the first run.
    for (int run = 0; run < 2; ++run) {
        config settings;
        QString last;  // a new run has no folder of its own yet
        ListDialog dialog(settings.pictures(), "Picture list", last, nullptr);
        whenModal([&opened, &years](QWidget* modal) {
            auto* picker = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(picker, nullptr);
            opened = picker->directory().absolutePath();
            picker->setDirectory(QString::fromStdString(years));
            QMetaObject::invokeMethod(picker, "accept");
        });
        QTest::mouseClick(dialog.button("Add Directory"), Qt::LeftButton);
        ASSERT_EQ(settings.pictures().directories.count(), 1u);
        EXPECT_EQ(settings.pictures().directories.entry(0), years);
    }
    EXPECT_EQ(opened.toStdString(), years);
}

// What a file manager drops: text/uri-list. Folders join the folder list and files of the
// list's kind the file list, whichever box they fall on; other files and remote addresses do not.
TEST_F(DialogTest, DroppedFoldersAndFilesJoinTheirLists) {
    const std::string albums = folder_.sub("albums");
    testsupport::makeFolder(albums);
    // The upper-case B.MP3 is there to show that the ending is matched without regard to case;
    // notes.txt is there to be left out.
    for (const char* name : {"a.mp3", "B.MP3", "notes.txt"}) std::ofstream(albums + "/" + name) << "x";
    config settings;
    QString last;
    ListDialog dialog(settings.music(), "Mp3 File List", last, nullptr);
    dialog.show();

    // Plays the two steps of a drag in Qt's order: a widget that refuses the enter event gets no
    // drop. The events hold only a pointer to the mime data, so it must live until both have been
    // handled. The result tells whether the drop was taken.
    const auto drag = [&](const QStringList& urls) {
        QMimeData data;
        QList<QUrl> list;
        for (const QString& url : urls) list.append(QUrl(url));
        data.setUrls(list);
        QWidget* target = dialog.directoryList()->viewport();  // the greyed box, here
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    };
    const QString base = QUrl::fromLocalFile(QString::fromStdString(albums)).toString();
    EXPECT_FALSE(drag({base + "/notes.txt", "https://example.org/c.mp3"})) << "nothing the lists take";
    // One usable address is enough for the drop to be accepted, and the rest are passed over one
    // by one: of the five, the folder and two files are added, in the order they were dropped.
    EXPECT_TRUE(drag({base, base + "/a.mp3", base + "/notes.txt", base + "/B.MP3", "https://example.org/c.mp3"}));

    EXPECT_EQ(settings.music().directories.entries(), (std::vector<std::string>{albums}));
    EXPECT_EQ(settings.music().files.entries(), (std::vector<std::string>{albums + "/a.mp3", albums + "/B.MP3"}));
    EXPECT_EQ(line(dialog.fileList(), 1), QString::fromStdString("  2  " + albums + "/B.MP3"));
}

TEST_F(DialogTest, WaterDialogTakesControlsOnlyOnOk) {
    config settings;
    {
        WaterDialog dialog(settings.water(), nullptr);
        EXPECT_EQ(dialog.animSpeedSlider()->minimum(), 1);
        EXPECT_EQ(dialog.waterSizeSlider()->maximum(), 160);
        EXPECT_EQ(dialog.waterSizeSlider()->value(), 120);
        dialog.waterSizeSlider()->setValue(150);
        // The slider stands at 150 when the dialog is rejected, so finding 120 afterwards shows
        // that moving it does not write to the settings.
        dialog.reject();
    }
    EXPECT_EQ(settings.water().waterSize, 120);
    WaterDialog dialog(settings.water(), nullptr);
    dialog.waterSizeSlider()->setValue(150);
    dialog.randomColorBox()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(settings.water().waterSize, 150);
    EXPECT_EQ(settings.water().randomColor, 0);
}

TEST_F(DialogTest, LauncherCancelSavesNothingAndOkWritesWhatLoadsBack) {
    config settings;
    settings.water().animSpeed = 77;
    whenModal([](QWidget* launcher) {
        QTest::mouseClick(static_cast<SettingsLauncher*>(launcher)->button("Cancel"), Qt::LeftButton);
    });
    // The call blocks until the launcher closes and returns 0 for Cancel and 1 for OK. The 77 set
    // above is in memory only, so no file may appear.
    EXPECT_EQ(runSettingsDialog(settings, 0, {}), 0);
    EXPECT_FALSE(fs::exists(folder_.sub("data/Rillmere.ini")));

    bool displayOpened = false;
    whenModal([](QWidget* launcher) {
        auto* l = static_cast<SettingsLauncher*>(launcher);
        // The launcher stays open after this button, so OK can be clicked in the same action. Were
        // it to close here, the result of 1 expected below would not come.
        QTest::mouseClick(l->button("Display Settings"), Qt::LeftButton);
        QTest::mouseClick(l->button("OK"), Qt::LeftButton);
    });
    EXPECT_EQ(runSettingsDialog(settings, 0, [&](QWidget*) { displayOpened = true; }), 1);
    EXPECT_TRUE(displayOpened);
    config reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.water().animSpeed, 77);
}

// Answers the message box that comes up next with the button of that text, noting its text.
void answerNextBox(QString& told, const QString& buttonText) {
    QTimer::singleShot(0, [&told, buttonText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        told = box->text() + "\n" + box->informativeText();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText) return button->click();
        ADD_FAILURE() << "no button " << buttonText.toStdString() << " in: " << told.toStdString();
        // Without a matching button the box is closed all the same, since its event loop would
        // otherwise keep the test waiting for ever.
        box->reject();
    });
}

// A save that fails keeps the launcher and every edit: the user frees the folder and presses OK
// again.
TEST_F(DialogTest, AFailedSaveKeepsTheLauncherOpenForAnotherTry) {
    config settings;
    settings.water().animSpeed = 42;
    fs::create_directories(folder_.sub("data/Rillmere.ini/blocker"));  // a folder where the file must go
    QString told;
    bool stillOpen = false;
    whenModal([&](QWidget* launcher) {
        auto* ok = static_cast<SettingsLauncher*>(launcher)->button("OK");
        // The answer is queued first because the click on OK does not return until the error box
        // is closed. After that the launcher must still be visible; the blocking folder is then
        // removed, and the second click saves and ends the run with 1.
        answerNextBox(told, "OK");
        QTest::mouseClick(ok, Qt::LeftButton);
        stillOpen = launcher->isVisible();
        fs::remove_all(folder_.sub("data/Rillmere.ini"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(runSettingsDialog(settings, 0, {}), 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(told.contains("could not be saved")) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(folder_.sub("data")))) << told.toStdString();
    // The box has to pass on the system's own reason for the failure, besides naming the folder.
    EXPECT_TRUE(told.contains("Is a directory")) << told.toStdString();
    config reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.water().animSpeed, 42);
}

// Another dialog saved while this one was open: OK asks before overwriting; Reload takes the
// other save and leaves the launcher open, Overwrite writes these settings.
TEST_F(DialogTest, OkOverAnotherDialogsSaveOffersReloadOrOverwrite) {
    config first, second;
    first.load();
    second.load();
    ASSERT_TRUE(second.save());  // the file exists now, and `first` never saw it
    first.water().animSpeed = 11;
    for (const char* choice : {"Reload", "Overwrite"}) {
        SCOPED_TRACE(choice);
        // Each round puts a newer save on disk, so the launcher has something to ask about in the
        // second round too, after Reload has brought the first config up to date.
        second.water().animSpeed += 1;
        ASSERT_TRUE(second.save(true));
        QString told;
        bool stillOpen = false;
        whenModal([&](QWidget* launcher) {
            answerNextBox(told, choice);
            QTest::mouseClick(static_cast<SettingsLauncher*>(launcher)->button("OK"), Qt::LeftButton);
            stillOpen = launcher->isVisible();
            // After Reload the launcher waits for the user, so it is cancelled here to let
            // runSettingsDialog return. After Overwrite it has closed by itself and must not be
            // clicked again.
            if (stillOpen)
                QTest::mouseClick(static_cast<SettingsLauncher*>(launcher)->button("Cancel"), Qt::LeftButton);
        });
        runSettingsDialog(first, 0, {});
        EXPECT_TRUE(told.contains("since these settings were loaded")) << told.toStdString();
        config onDisk;
        onDisk.load();
        if (std::string(choice) == "Reload") {
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(first.water().animSpeed, second.water().animSpeed);
            EXPECT_EQ(onDisk.water().animSpeed, second.water().animSpeed);
            // Reload replaced the 11 with the other dialog's value, so it is set again; the next
            // round needs it to tell whose settings were written.
            first.water().animSpeed = 11;
        } else {
            EXPECT_FALSE(stillOpen);
            EXPECT_EQ(onDisk.water().animSpeed, 11);
        }
    }
}

TEST_F(DialogTest, WhatTheLoadFoundDamagedIsToldWhenTheLauncherOpens) {
    std::ofstream(folder_.sub("data/Rillmere.ini"), std::ios::binary) << "not a settings file";
    config settings;
    settings.load();
    QString told;
    whenModal([&](QWidget* launcher) {
        answerNextBox(told, "OK");
        // Cancel is queued behind the answer to the damage message. Clicked directly here, it
        // would close the launcher before that answer had a chance to run.
        QTimer::singleShot(0, [launcher] {
            QTest::mouseClick(static_cast<SettingsLauncher*>(launcher)->button("Cancel"), Qt::LeftButton);
        });
    });
    EXPECT_EQ(runSettingsDialog(settings, 0, {}), 0);
    EXPECT_TRUE(told.contains("Rillmere.ini in " + QString::fromStdString(folder_.sub("data")) + " was damaged"))
        << told.toStdString();
}

}  // namespace
