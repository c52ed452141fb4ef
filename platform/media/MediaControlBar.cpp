/*
 * Shows a MediaPlayer's state and passes clicks on to it. The buttons call the player and change
 * nothing themselves; refresh then reads the player's state back and sets the whole bar from it.
 * It runs on the player's signals and on a timer, since the position moves without any signal. The
 * bar keeps a reference, so the player must outlive it.
 */
#include "platform/media/MediaControlBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "platform/media/MediaPlayer.h"

namespace platform {
namespace {

// Fractions are cut off and minutes are not carried into hours: 125.9 gives "2:05" and 3600 gives
// "60:00".
QString minutesSeconds(double seconds) {
    int whole = static_cast<int>(seconds);
    return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

QToolButton* controlButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

MediaControlBar::MediaControlBar(MediaPlayer& player, QWidget* parent) : QWidget(parent), player_(player) {
    play_ = controlButton(this, QStyle::SP_MediaPlay, "Play");
    pause_ = controlButton(this, QStyle::SP_MediaPause, "Pause");
    stop_ = controlButton(this, QStyle::SP_MediaStop, "Stop");
    position_ = new QSlider(Qt::Horizontal, this);
    position_->setRange(0, 0);
    time_ = new QLabel("0:00 / 0:00", this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(play_);
    layout->addWidget(pause_);
    layout->addWidget(stop_);
    layout->addWidget(position_, 1);
    layout->addWidget(time_);

    connect(play_, &QToolButton::clicked, this, [this] { player_.play(); });
    connect(pause_, &QToolButton::clicked, this, [this] { player_.pause(); });
    connect(stop_, &QToolButton::clicked, this, [this] { player_.stop(); });
    // The slider counts tenths of a second, so 123 seeks to 12.3. Seeking waits for the release,
    // so a drag causes one seek.
    connect(position_, &QSlider::sliderReleased, this, [this] { player_.seek(position_->value() / 10.0); });
    connect(&player_, &MediaPlayer::playStateChanged, this, &MediaControlBar::refresh);
    connect(&player_, &MediaPlayer::fileOpened, this, &MediaControlBar::refresh);
    refreshTimer_.setInterval(250);
    connect(&refreshTimer_, &QTimer::timeout, this, &MediaControlBar::refresh);
    refreshTimer_.start();
    // Sets the buttons at once rather than after the first tick.
    refresh();
}

void MediaControlBar::refresh() {
    bool open = player_.openState() == MediaPlayer::Open;
    play_->setEnabled(open && player_.playState() != MediaPlayer::Playing);
    pause_->setEnabled(player_.playState() == MediaPlayer::Playing);
    stop_->setEnabled(open && player_.playState() != MediaPlayer::Stopped);
    double length = open ? player_.duration() : 0;
    double at = open ? player_.position() : 0;
    // A length of 0 also means that it is not known yet, and then there is no scale to seek on.
    position_->setEnabled(open && length > 0);
    position_->setRange(0, static_cast<int>(length * 10));
    // While the user holds the handle the timer must not pull it back to the playing position, or
    // the release would seek to the wrong place.
    if (!position_->isSliderDown()) position_->setValue(static_cast<int>(at * 10));
    time_->setText(minutesSeconds(at) + " / " + minutesSeconds(length));
}

}  // namespace platform
