/*
 * Builds the window in the constructor and starts a repeating timer that rewrites the label with a
 * changing number of dots. The dots move only while the thread that owns the window delivers
 * events.
 */
#include "alarm/timesync/Form7.h"

#include <QFont>
#include <QPalette>

namespace dawnbell {
namespace {

// 15 twips to a pixel at 96 dpi.
constexpr int px(int twips) { return twips / 15; }

const QString kConnecting = QStringLiteral("Conecting with the US Naval Atomic Clock");

}  // namespace

Form7::Form7(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("Form7");
    setGeometry(px(5250), px(4230), px(4680), px(1965));
    setFixedSize(px(4680), px(1965));
    QPalette back = palette();
    back.setColor(QPalette::Window, back.color(QPalette::Highlight));
    setPalette(back);
    setAutoFillBackground(true);

    Label1 = new QLabel(kConnecting + QStringLiteral("..."), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(px(360), px(240), px(3855), px(1575));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(24);
    Label1->setFont(font);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label1->setPalette(red);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &Form7::Timer1_Timer);
    Timer1->start();
}

void Form7::Timer1_Timer() {
    // The text is set before the count moves on, so the first tick replaces the three starting
    // dots with none. The cycle is 0 to 4 dots, five ticks or one second long.
    Label1->setText(kConnecting + QString(DotCount, QLatin1Char('.')));
    DotCount = DotCount == 4 ? 0 : DotCount + 1;
}

}  // namespace dawnbell
