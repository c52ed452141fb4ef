// The player's own control bar: play, pause, stop and the position in the media, with the
// elapsed and total time. It drives the MediaPlayer it is given like any other caller.
#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace platform {

class MediaPlayer;

class MediaControlBar : public QWidget {
    Q_OBJECT
public:
    MediaControlBar(MediaPlayer& player, QWidget* parent = nullptr);

    QToolButton* playButton() const { return play_; }
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* stopButton() const { return stop_; }

private:
    void refresh();

    MediaPlayer& player_;
    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
    QSlider* position_;
    QLabel* time_;
    QTimer refreshTimer_;
};

}  // namespace platform
