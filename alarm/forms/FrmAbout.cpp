/*
 * Lays out the About box and starts the system-information tool on request. The constructor builds
 * everything once, with the labels and buttons owned by the window as their Qt parent. OK goes
 * straight to close, and only the System Info button has a handler of its own, which reports
 * failure through the shared prompter.
 */
#include "alarm/forms/FrmAbout.h"

#include <QGridLayout>
#include <QProcess>

#include "alarm/core/SystemInfoTool.h"
#include "alarm/forms/DawnbellIcon.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {

FrmAbout::FrmAbout(Form1& main) : main_(main) {
    setObjectName("frmAbout");
    setFont(designFont());
    setWindowTitle("About " + kAppTitle);
    auto* picture = new QLabel(this);
    picture->setPixmap(dawnbellIcon().pixmap(32, 32));
    lblTitle = new QLabel(kAppTitle, this);
    QFont big = designFont(17);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = new QLabel("Version 2.0.0", this);
    lblDescription = new QLabel(
        "An alarm clock that wakes you with your own music, rising gently, with snooze and a reminder of the day.\n"
        "Contact: dawnbell@tessaly.example",
        this);
    lblDescription->setWordWrap(true);
    lblDisclaimer = new QLabel(
        "Warning: the names Quillon and Dawnbell and the Dawnbell icon belong to their maker; they may not be used "
        "for other products without the maker's written permission.",
        this);
    lblDisclaimer->setWordWrap(true);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton("&System Info...", this);

    auto* grid = new QGridLayout(this);
    // The icon spans the title and version rows. The disclaimer below spans the first two columns,
    // which leaves the third free for the buttons beside it.
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblDescription, 2, 1);
    grid->addWidget(lblDisclaimer, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    grid->addLayout(buttons, 3, 2, Qt::AlignBottom);
    // The width is fixed at 382 pixels, and the wrapped labels take their height from it.
    setFixedWidth(px(5730));

    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::cmdSysInfo_Click);
}

// An empty path skips the launch, so a tool that was not found and one that fails to start give
// the same message. A started tool runs detached: the window does not wait for it, and it can
// outlive the program.
void FrmAbout::cmdSysInfo_Click() {
    std::string tool = findSystemInfoTool(systemInfoLookupHere());
    // Started with an argument vector of its own: nothing in the stored path is read as a command.
    if (tool.empty() || !QProcess::startDetached(QString::fromStdString(tool), {}))
        main_.services().prompter.ask(this, kAppTitle, "System Information Is Unavailable At This Time", Buttons::Ok,
                                      Icon::None);
}

}  // namespace dawnbell
