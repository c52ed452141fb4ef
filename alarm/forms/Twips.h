// Window measures are designed in twips; the screen has 15 twips to a pixel. Controls are
// made with their form names at their designed places.
#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <type_traits>
#include <utility>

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

// A control with its form name, made with args and the parent.
template <typename W, typename... Args>
W* named(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    // Labels show file names, tags and the user's notes: never read them as markup.
    if constexpr (std::is_base_of_v<QLabel, W>) widget->setTextFormat(Qt::PlainText);
    return widget;
}

// The same, placed at its designed box (twips: left, top, width, height).
template <typename W, typename... Args>
W* placed(QWidget* parent, const char* name, QRect twips, Args&&... args) {
    W* widget = named<W>(parent, name, std::forward<Args>(args)...);
    placeTwips(widget, twips.x(), twips.y(), twips.width(), twips.height());
    return widget;
}

}  // namespace dawnbell
