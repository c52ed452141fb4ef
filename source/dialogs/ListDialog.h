// "Picture list" / "Mp3 File List": a media-list section's dialog.
//
// List edits (add, move, remove, the Edit Directory / EDIT File switch) change the section at
// once, whatever button closes the dialog; OK also takes the boxes, the maximum, the play mode
// and the folder selection; Escape and the close box take nothing more.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "source/configfilelist.h"
#include "source/editor/ListEdit.h"

namespace source {

// What the user picks in the folder and file pickers. The dialog uses the system's pickers
// unless a caller (a test, an automation) answers for them.
struct ListPickers {
    std::function<QString(const QString& startFolder)> folder;
    std::function<QStringList(QWidget* owner, const FileFilter& filter)> files;
    static ListPickers system();
};

class ListDialog : public QDialog {
    Q_OBJECT
public:
    // lastFolder: the folder chosen last by "Add Directory" in this run, kept by the caller.
    ListDialog(configfilelist& section, const QString& caption, QString& lastFolder, QWidget* parent,
               ListPickers pickers = ListPickers::system());

    void accept() override;

    QCheckBox* enabledBox() const { return enabled_; }
    QLineEdit* maxFilesEdit() const { return maxFiles_; }
    QCheckBox* randomizeBox() const { return randomize_; }
    QComboBox* playModeBox() const { return playMode_; }
    QCheckBox* editDirectoriesBox() const { return editDirectories_; }
    QCheckBox* editFilesBox() const { return editFiles_; }
    QListWidget* directoryList() const { return directoryList_; }
    QListWidget* fileList() const { return fileList_; }
    QPushButton* button(const QString& text) const;

private:
    void buildControls(const QString& caption);
    void fillFromSection();
    void setEditDirectories(bool directories);
    void addDirectory();
    void addFiles();
    void runMove(Redrawn (*command)(ListBoxState&));
    void removeSelectedEntries();
    void removeAll();
    void appendLine(QListWidget* box, const coms::StringList& list);
    void redraw(QListWidget* box, const ListBoxState& state, Redrawn lines);
    QListWidget* activeBox() const;
    ListBoxState activeState() const;
    QPushButton* addButton(const QString& text, int left, int top, void (ListDialog::*handler)());

    configfilelist& section_;
    QString& lastFolder_;
    ListPickers pickers_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* showPlayButtons_ = nullptr;
    QLineEdit* maxFiles_ = nullptr;
    QCheckBox* randomize_ = nullptr;
    QComboBox* playMode_ = nullptr;
    QCheckBox* editDirectories_ = nullptr;
    QCheckBox* editFiles_ = nullptr;
    QListWidget* directoryList_ = nullptr;
    QListWidget* fileList_ = nullptr;
};

// The nine play-mode texts in mode order.
const QStringList& playModeTexts();

}  // namespace source
