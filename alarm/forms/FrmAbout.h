// The About box: title, version, a word on the program, the notice on the maker's names
// and icon, and the way to the system-information tool.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "alarm/forms/DialogWindow.h"

namespace dawnbell {

class Form1;

class FrmAbout : public DialogWindow {
public:
    explicit FrmAbout(Form1& main);

    void cmdSysInfo_Click();

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

private:
    Form1& main_;
};

}  // namespace dawnbell
