// The media player the alarm clock plays through, on GStreamer's playbin.
//
// Contract: open() loads a file (replacing the last one) and, with auto-start off, plays
// nothing; play() starts or resumes at the paused position; pause() holds the position
// and the play state becomes Paused, never Stopped; stop() and the end of the media go
// back to the start with the play state Stopped, and both raise playStateChanged(old, 0).
// The volume is in hundredths of a decibel, -10000 (silent) to 0 (full). The open state is
// Open once a file has been loaded and Closed when there is none or it could not be read.
// All calls and signals happen on the thread that owns the object; the bus is polled by a
// timer of that thread.
//
// A play list (".m3u") plays its entries one after another as one piece of media: the state
// stays Playing between entries, and the end of the last one rewinds to the first entry. An
// entry that cannot be played is passed over for the next one. When nothing is left to try
// (a single file, or the last entry) the player closes, raises failed() and then the change
// to Stopped. With looping on, the end of the media starts it again and the state stays
// Playing; a single file repeats with no gap, at the volume set.
//
// The audio output is chosen at open as AudioOutput.h says (TESSALY_AUDIO_SINK names a sink
// description for tests: "fakesink sync=true" runs time as in life, pause holds); with no
// server or device answering the media still plays, unheard, and outputName() is empty.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace platform {

class MediaPlayer final : public QObject {
    Q_OBJECT
public:
    enum PlayState { Stopped = 0, Paused = 1, Playing = 2 };
    enum OpenState { Closed = 0, Open = 6 };

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // False when the file cannot be read or no pipeline could be made; nothing is shown.
    bool open(const std::string& path);
    void setAutoStart(bool on) { autoStart_ = on; }
    void setLooping(bool on) { looping_ = on; }
    bool looping() const { return looping_.load(); }
    bool autoStart() const { return autoStart_; }

    void play();
    void pause();
    void stop();

    void setMute(bool on);
    bool mute() const { return mute_; }
    void setVolume(int32_t hundredthsOfDecibel);
    int32_t volume() const { return volume_; }

    int playState() const { return playState_; }
    int openState() const { return openState_; }
    const std::string& fileName() const { return fileName_; }
    // The output the open media plays into; empty when nothing can hear it (or nothing is open).
    const std::string& outputName() const { return outputName_; }

    // Seconds into the media and its length; 0 when unknown.
    double position() const;
    double duration() const;
    void seek(double seconds);

signals:
    void playStateChanged(int oldState, int newState);
    void fileOpened();
    // The media could not be played; the change to Stopped follows.
    void failed();

private:
    void pollBus();
    void handleMessage(GstMessage* message);
    void setPlayState(int state);
    void rewindPaused();
    void applyVolume();
    bool startEntry(size_t index, bool playing);
    bool startNextEntry(bool playing);
    bool fromEarlierEntry(GstMessage* message) const;
    void endOfMedia();
    void closeAfterFailure();
    static void onAboutToFinish(GstElement* pipeline, MediaPlayer* self);

    GstElement* pipeline_ = nullptr;
    QTimer busTimer_;
    std::string fileName_;
    std::string outputName_;
    std::vector<std::string> entries_;  // the file itself, or a play list's readable entries
    size_t entry_ = 0;
    std::string entryUri_;  // the URI of entries_[entry_] as handed to the pipeline
    bool autoStart_ = true;
    std::atomic<bool> looping_{false};  // read by onAboutToFinish on a streaming thread
    std::mutex repeatLock_;             // guards repeatUri_
    std::string repeatUri_;             // the URI a loop queues again; empty for a play list
    unsigned opens_ = 0;                // counts open() calls, so a failure knows whether it was replaced
    bool mute_ = false;
    int32_t volume_ = 0;
    int playState_ = Stopped;
    int openState_ = Closed;
};

}  // namespace platform
