/*
 * Keeps at most one tray icon and passes its double-clicks to the main window. icon_ is null while
 * there is none, so a second add or remove does nothing.
 */
#include "alarm/forms/CalendarTrayIcon.h"

#include <QSystemTrayIcon>

#include "alarm/forms/DawnbellIcon.h"
#include "alarm/forms/Form1.h"

namespace dawnbell {

CalendarTrayIcon::CalendarTrayIcon(Form1& form) : form_(form) {}

CalendarTrayIcon::~CalendarTrayIcon() { delete icon_; }

void CalendarTrayIcon::AddTrayIcon() {
    if (icon_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    icon_ = new QSystemTrayIcon(dawnbellIcon());
    icon_->setToolTip(kTip);
    // With the form as context object, Qt drops this connection when the form is destroyed.
    QObject::connect(icon_, &QSystemTrayIcon::activated, &form_, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) form_.Form_MouseMove(kDoubleClick);
    });
    icon_->show();
}

void CalendarTrayIcon::RemoveTrayIcon() {
    if (!icon_) return;
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

}  // namespace dawnbell
