// Window measures are designed in twips; the screen has 15 twips to a pixel.
#pragma once

#include <QRect>
#include <QWidget>

namespace dawnbell {

inline constexpr int kTwipsPerPixel = 15;

inline int px(double twips) { return static_cast<int>(twips / kTwipsPerPixel + 0.5); }

inline void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

}  // namespace dawnbell
