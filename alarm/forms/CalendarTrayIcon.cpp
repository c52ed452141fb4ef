/*
 * Puts an icon with a context menu in the notification area and passes each choice on to Form1,
 * whose AlarmState also decides which items are enabled. The menu lives as long as this object,
 * while the icon can come and go through AddTrayIcon and RemoveTrayIcon. The form is held by
 * reference and must outlive this object.
 */
#include "alarm/forms/CalendarTrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "alarm/forms/DawnbellIcon.h"
#include "alarm/forms/Form1.h"

namespace dawnbell {

CalendarTrayIcon::CalendarTrayIcon(Form1& form) : form_(form), menu_(new QMenu) {
    QObject::connect(menu_->addAction("Show"), &QAction::triggered, &form_,
                     [this] { form_.Form_MouseMove(kDoubleClick); });
    snooze_ = menu_->addAction("Snooze");
    QObject::connect(snooze_, &QAction::triggered, &form_, [this] {
        if (form_.state().AlarmRinging && !form_.state().Snoozing) form_.Command5_Click();
    });
    stop_ = menu_->addAction("Stop");
    QObject::connect(stop_, &QAction::triggered, &form_, [this] { form_.stopAlarm(); });
    menu_->addSeparator();
    QObject::connect(menu_->addAction("Quit"), &QAction::triggered, &form_, [this] { form_.Form_Unload(); });
    QObject::connect(menu_, &QMenu::aboutToShow, &form_, [this] { updateMenu(); });
    // Needs snooze_ and stop_ already set, as updateMenu uses both.
    updateMenu();
}

CalendarTrayIcon::~CalendarTrayIcon() {
    // Both are deleted by hand: neither has a parent, and setContextMenu does not take ownership
    // of the menu.
    delete icon_;
    delete menu_;
}

void CalendarTrayIcon::updateMenu() {
    const AlarmState& s = form_.state();
    snooze_->setEnabled(s.AlarmRinging && !s.Snoozing);
    stop_->setEnabled(s.AlarmRinging);
}

void CalendarTrayIcon::AddTrayIcon() {
    // A second call while an icon is shown does nothing.
    if (icon_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    icon_ = new QSystemTrayIcon(dawnbellIcon());
    icon_->setToolTip(kTip);
    icon_->setContextMenu(menu_);
    QObject::connect(icon_, &QSystemTrayIcon::activated, &form_, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) form_.Form_MouseMove(kDoubleClick);
    });
    icon_->show();
}

void CalendarTrayIcon::RemoveTrayIcon() {
    if (!icon_) return;
    icon_->hide();
    delete icon_;
    // Lets AddTrayIcon make a new icon later and keeps the destructor from deleting this one
    // twice.
    icon_ = nullptr;
}

}  // namespace dawnbell
