// The icon in the notification area. A double-click on it reaches the main window's
// mouse-move handler with the double-click code, as the shell's callback did; its right-click
// menu has Show, Snooze, Stop (these two while an alarm rings) and Quit, which asks as closing
// the window does. On a desktop without a notification area the program simply runs without
// the icon.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace dawnbell {

class Form1;

class CalendarTrayIcon {
public:
    static constexpr int kDoubleClick = 515;  // the left-button double-click message
    static inline const QString kTip = QStringLiteral("Double Click to Show Quillon Dawnbell");

    explicit CalendarTrayIcon(Form1& form);
    ~CalendarTrayIcon();

    void AddTrayIcon();
    void RemoveTrayIcon();
    // The icon when one is shown, else nullptr.
    QSystemTrayIcon* icon() const { return icon_; }
    // The right-click menu, made with the object; its items follow the alarm as it opens.
    QMenu* menu() const { return menu_; }
    void updateMenu();

private:
    Form1& form_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_;
    QAction* snooze_;
    QAction* stop_;
};

}  // namespace dawnbell
