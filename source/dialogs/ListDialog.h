// "Picture list" / "Mp3 File List": a media-list section's dialog.
//
// List edits (add, move, remove, the Edit Directory / EDIT File switch) change the section at
// once, whatever button closes the dialog; OK also takes the boxes, the maximum, the play mode
// and the folder selection; Escape and the close box take nothing more. The list boxes are
// views over the section's lists (ListModel), so lists of a hundred thousand entries open,
// move and shrink at once. The dialog opens at its designed size and can grow from it, the list
// boxes taking the room; in a list box a click picks one line, shift-click a range and
// ctrl-click adds or drops one line. Files and folders dragged in from a file manager join
// the lists as the pickers' choices would.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

#include "source/configfilelist.h"
#include "source/dialogs/GrowingPlacement.h"
#include "source/dialogs/ListModel.h"
#include "source/editor/ListEdit.h"

namespace source {

// What the user picks in the folder and file pickers. The dialog uses the system's pickers
// unless a caller (a test, an automation) answers for them; the system's open where they were
// last used, in this run or an earlier one (PickerFolders).
struct ListPickers {
    std::function<QString(const QString& startFolder)> folder;
    std::function<QStringList(QWidget* owner, const FileFilter& filter)> files;
    static ListPickers system();
};

class ListDialog final : public QDialog {
    Q_OBJECT
public:
    // lastFolder: the folder chosen last by "Add Directory" in this run, kept by the caller.
    ListDialog(configfilelist& section, const QString& caption, QString& lastFolder, QWidget* parent,
               ListPickers pickers = ListPickers::system());

    static constexpr int kWidth = 224, kHeight = 260;  // the designed size, in dialog units

    void accept() override;

    QCheckBox* enabledBox() const { return enabled_; }
    QLineEdit* maxFilesEdit() const { return maxFiles_; }
    QCheckBox* randomizeBox() const { return randomize_; }
    QComboBox* playModeBox() const { return playMode_; }
    QCheckBox* editDirectoriesBox() const { return editDirectories_; }
    QCheckBox* includeSubfoldersBox() const { return includeSubfolders_; }
    QCheckBox* editFilesBox() const { return editFiles_; }
    QListView* directoryList() const { return directoryList_; }
    QListView* fileList() const { return fileList_; }
    QPushButton* button(const QString& text) const;

private:
    void buildControls(const QString& caption);
    void fillFromSection();
    void setEditDirectories(bool directories);
    void addDirectory();
    void addFiles();
    void appendDirectories(const QStringList& folders);
    void appendFiles(const QStringList& paths);
    // Files and folders dragged in from a file manager: local folders go to the directory list,
    // local files of the list's kinds (its extensions) to the file list, whichever box is hit.
    struct Dropped {
        QStringList folders, files;
    };
    Dropped droppedPaths(const QMimeData* data) const;
    bool takesFile(const QString& name) const;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void runMove(Redrawn (*command)(ListBoxState&));
    void removeSelectedEntries();
    void removeAll();
    QListView* activeBox() const;
    static ListModel* modelOf(QListView* box);
    ListBoxState activeState() const;
    QPushButton* addButton(const QString& text, int left, int top, void (ListDialog::*handler)(),
                           unsigned follow = kStay);
    void resizeEvent(QResizeEvent* event) override;

    configfilelist& section_;
    QString& lastFolder_;
    std::optional<GrowingPlacement> placement_;
    ListPickers pickers_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* showPlayButtons_ = nullptr;
    QLineEdit* maxFiles_ = nullptr;
    QCheckBox* randomize_ = nullptr;
    QComboBox* playMode_ = nullptr;
    QCheckBox* editDirectories_ = nullptr;
    QCheckBox* includeSubfolders_ = nullptr;
    QCheckBox* editFiles_ = nullptr;
    QListView* directoryList_ = nullptr;
    QListView* fileList_ = nullptr;
};

// The nine play-mode texts in mode order.
const QStringList& playModeTexts();

// A list box's selection as one flag per line, and setting it so.
std::vector<bool> selectedLines(const QListView* box);
void selectLines(QListView* box, const std::vector<bool>& selected);

}  // namespace source
