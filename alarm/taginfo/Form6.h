// The "Mp3 Info" window: file name, artist, title and album of the chosen media file.
#pragma once

#include "alarm/taginfo/Mp3Tag.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace dawnbell {

class Form6 : public QDialog {
    Q_OBJECT
public:
    // Opens the one modeless window (raising it when it is open already). With songPath empty
    // it shows "There is no Mp3 selected, hit OPEN button" and no window; returns nullptr then.
    // mp3Tag and tagFound are the program-wide tag record, refreshed from songPath.
    static Form6* showFor(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound, QWidget* parent = nullptr);

    QLabel* Label1;  // file name
    QLabel* Label2;  // artist
    QLabel* Label3;  // title
    QLabel* Label4;  // album
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QPushButton* Command1;

private:
    explicit Form6(QWidget* parent);
    void Form_Load(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound);
    void Command1_Click();
};

}  // namespace dawnbell
