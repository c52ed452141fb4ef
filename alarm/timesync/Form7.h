// The borderless "connecting" window shown while the time is fetched.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace dawnbell {

class Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Form7(QWidget* parent = nullptr);

    QLabel* Label1;
    QTimer* Timer1;
    int DotCount = 0;

    // One step of the animation; Timer1 calls it every 200 ms.
    void Timer1_Timer();
};

}  // namespace dawnbell
