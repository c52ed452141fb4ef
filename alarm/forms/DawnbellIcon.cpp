/*
 * Paints the icon from back to front on a transparent pixmap, so that the bell covers part of the
 * sun and the two small dots lie on top.
 */
#include "alarm/forms/DawnbellIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dawnbell {

QIcon dawnbellIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A rising sun behind the bell.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 170, 40));
    p.drawEllipse(QPointF(16, 20), 14, 14);
    QPainterPath bell;
    bell.moveTo(6, 25);
    bell.cubicTo(10, 22, 9, 8, 16, 6);
    bell.cubicTo(23, 8, 22, 22, 26, 25);
    bell.closeSubpath();
    p.setBrush(QColor(250, 220, 60));
    p.setPen(QPen(QColor(120, 80, 0), 1.5));
    p.drawPath(bell);
    p.setBrush(QColor(120, 80, 0));
    p.drawEllipse(QPointF(16, 27), 2.5, 2.5);
    p.drawEllipse(QPointF(16, 5), 1.5, 1.5);
    // Painting has to end before the pixmap is handed on, as it should not be copied under an
    // active painter.
    p.end();
    return QIcon(pixmap);
}

}  // namespace dawnbell
