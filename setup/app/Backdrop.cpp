/*
 * Paints a fade and a caption in a frameless window, measuring both by the screen, so a smaller
 * window shows the top left part of the same image.
 */
#include "setup/app/Backdrop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace setup {

// h must be above 0. On 1000 rows, row 0 is (55, 55, 255), row 500 is (28, 28, 128) and row 999 is
// (1, 1, 1).
QColor backdropRowColour(int y, int h) {
    const int grey = 55 - (55 * y) / h;
    const int blue = 255 - (255 * y) / h;
    return QColor(grey, grey, blue);
}

BackdropView::BackdropView(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    setCursor(Qt::ArrowCursor);
    // Qt then skips clearing the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackdropView::paintEvent(QPaintEvent*) {
    const QRect screenRect = screen() ? screen()->geometry() : rect();
    const int w = screenRect.width();
    // At least 1, because backdropRowColour divides by it.
    const int h = std::max(1, screenRect.height());
    QPainter painter(this);
    for (int y = 0; y < h; ++y) painter.fillRect(0, y, w, 1, backdropRowColour(y, h));

    QFont font("Arial");
    font.setPixelSize(std::max(1, h / 10));
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawText(QRect(w / 80, h / 100, w, h), Qt::AlignLeft | Qt::AlignTop, caption_);
}

void BackdropView::resizeEvent(QResizeEvent*) { update(); }

Backdrop::Backdrop(const QString& caption) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new BackdropView(caption, this));
    // Maximised is only a wish to some window systems: start at the screen's size anyway.
    if (QScreen* primary = QGuiApplication::primaryScreen()) setGeometry(primary->geometry());
}

}  // namespace setup
