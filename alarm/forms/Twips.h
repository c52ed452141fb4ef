// Window measures are designed in twips; the screen has 15 twips to a pixel.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

namespace dawnbell {

inline constexpr int kTwipsPerPixel = 15;

inline int px(double twips) { return static_cast<int>(twips / kTwipsPerPixel + 0.5); }

// The designed windows use an 8-point sans face: 11 pixels on a 96-dpi screen.
inline QFont designFont(int pixels = 11) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

inline void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

}  // namespace dawnbell
