// The icon in the notification area. A double-click on it reaches the main window's
// mouse-move handler with the double-click code, as the shell's callback did; on a desktop
// without a notification area the program simply runs without the icon.
#pragma once

#include <QString>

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

private:
    Form1& form_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace dawnbell
