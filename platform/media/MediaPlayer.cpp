#include "platform/media/MediaPlayer.h"

#include <cmath>
#include <unistd.h>

#include <gst/gst.h>

#include "platform/media/AudioOutput.h"
#include "platform/media/M3uList.h"

namespace platform {
namespace {

constexpr int kBusPollMs = 20;

// playbin's flags: audio only, volume applied in software; pictures in the media are ignored.
constexpr unsigned kPlayFlagAudio = 1u << 1;
constexpr unsigned kPlayFlagSoftVolume = 1u << 4;

}  // namespace

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent) {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    busTimer_.setInterval(kBusPollMs);
    connect(&busTimer_, &QTimer::timeout, this, &MediaPlayer::pollBus);
}

MediaPlayer::~MediaPlayer() {
    if (pipeline_) {
        // GStreamer requires an element to be in the NULL state before its last reference goes;
        // this also stops its streaming threads.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
}

bool MediaPlayer::open(const std::string& path) {
    int old = playState_;
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
    }
    busTimer_.stop();
    ++opens_;
    fileName_ = path;
    outputName_.clear();
    openState_ = Closed;
    playState_ = Stopped;
    if (old != Stopped) emit playStateChanged(old, Stopped);

    entries_.clear();
    entry_ = 0;
    std::vector<std::string> candidates = isM3uFile(path) ? readM3uFile(path) : std::vector<std::string>{path};
    for (std::string& candidate : candidates)
        if (!candidate.empty() && ::access(candidate.c_str(), R_OK) == 0) entries_.push_back(std::move(candidate));
    if (entries_.empty()) return false;

    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) return false;
    gst_object_ref_sink(pipeline_);
    g_object_set(pipeline_, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
    AudioOutput output = openAudioOutput();
    outputName_ = output.name;
    if (output.sink) g_object_set(pipeline_, "audio-sink", output.sink, nullptr);
    g_signal_connect(pipeline_, "about-to-finish", G_CALLBACK(&MediaPlayer::onAboutToFinish), this);
    if (!startEntry(0, false)) {
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        return false;
    }
    openState_ = Open;
    busTimer_.start();
    emit fileOpened();
    if (autoStart_) play();
    return true;
}

bool MediaPlayer::startEntry(size_t index, bool playing) {
    entry_ = index;
    // Down to NULL, not READY: a decoder that failed is torn down with its threads, and the
    // bus drops what the last entry left on it.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gchar* uri = gst_filename_to_uri(entries_[index].c_str(), nullptr);
    if (!uri) return false;
    entryUri_ = uri;
    {
        std::lock_guard<std::mutex> hold(repeatLock_);
        repeatUri_ = entries_.size() == 1 ? entryUri_ : std::string();
    }
    g_object_set(pipeline_, "uri", uri, nullptr);
    g_free(uri);
    bool started = gst_element_set_state(pipeline_, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED) !=
                   GST_STATE_CHANGE_FAILURE;
    // A sink with a volume of its own (pulsesink) comes back from NULL at full level: the
    // level and the mute are set again on every start, not only once at open.
    applyVolume();
    g_object_set(pipeline_, "mute", mute_ ? TRUE : FALSE, nullptr);
    return started;
}

void MediaPlayer::onAboutToFinish(GstElement* pipeline, MediaPlayer* self) {
    // On a streaming thread. Queuing the same media again makes the repeat follow the end with
    // no gap, where a restart after the end would leave a second or two of silence.
    if (!self->looping_.load()) return;
    std::lock_guard<std::mutex> hold(self->repeatLock_);
    if (!self->repeatUri_.empty()) g_object_set(pipeline, "uri", self->repeatUri_.c_str(), nullptr);
}

void MediaPlayer::play() {
    if (!pipeline_ || openState_ != Open) return;
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return;
    setPlayState(Playing);
}

void MediaPlayer::pause() {
    if (!pipeline_ || playState_ != Playing) return;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    setPlayState(Paused);
}

void MediaPlayer::stop() {
    if (!pipeline_) return;
    rewindPaused();
    setPlayState(Stopped);
}

// The seek needs a pipeline that has finished going to PAUSED, so this waits for it, blocking the
// caller for up to one second. The flush throws away sound already queued from the old position.
void MediaPlayer::rewindPaused() {
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    gst_element_get_state(pipeline_, nullptr, nullptr, GST_SECOND);
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
}

void MediaPlayer::setPlayState(int state) {
    if (state == playState_) return;
    int old = playState_;
    // Stored before the signal, so receivers that call playState() see the new value. Setting the
    // same state again raises nothing.
    playState_ = state;
    emit playStateChanged(old, state);
}

void MediaPlayer::setMute(bool on) {
    mute_ = on;
    if (pipeline_) g_object_set(pipeline_, "mute", on ? TRUE : FALSE, nullptr);
}

void MediaPlayer::setVolume(int32_t hundredthsOfDecibel) {
    volume_ = hundredthsOfDecibel < -10000 ? -10000 : hundredthsOfDecibel > 0 ? 0 : hundredthsOfDecibel;
    applyVolume();
}

// -600 gives 10^-0.3, about 0.5, and 0 gives 1. Without a pipeline the value just stays in volume_
// until open() applies it.
void MediaPlayer::applyVolume() {
    if (!pipeline_) return;
    // Hundredths of a decibel to an amplitude factor; the bottom of the range is silence.
    double factor = volume_ <= -10000 ? 0.0 : std::pow(10.0, volume_ / 2000.0);
    g_object_set(pipeline_, "volume", factor, nullptr);
}

double MediaPlayer::position() const {
    gint64 at = 0;
    if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) || at < 0) return 0;
    return static_cast<double>(at) / GST_SECOND;
}

double MediaPlayer::duration() const {
    gint64 length = 0;
    if (!pipeline_ || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) || length < 0) return 0;
    return static_cast<double>(length) / GST_SECOND;
}

// Jumps to a key unit near the wanted time, so the position reached can differ a little. The play
// state is left alone.
void MediaPlayer::seek(double seconds) {
    if (!pipeline_ || seconds < 0) return;
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            static_cast<gint64>(seconds * GST_SECOND));
}

void MediaPlayer::pollBus() {
    if (!pipeline_) return;
    // Our own reference keeps the bus valid through the loop even if a signal receiver opens other
    // media and the old pipeline goes. Messages of other types are discarded by the filtered pop,
    // which keeps them from piling up.
    GstBus* bus = gst_element_get_bus(pipeline_);
    while (GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        handleMessage(message);
        gst_message_unref(message);
        if (!pipeline_) break;
    }
    gst_object_unref(bus);
}

void MediaPlayer::handleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS: endOfMedia(); break;
    case GST_MESSAGE_ERROR:
        if (fromEarlierEntry(message)) break;
        // A bad entry of a list gives way to the next; only when none is left is it a failure.
        if (!startNextEntry(playState_ == Playing)) closeAfterFailure();
        break;
    default: break;
    }
}

bool MediaPlayer::fromEarlierEntry(GstMessage* message) const {
    // The decoder of an entry that has been left can still report on it after the switch;
    // it names its file in its "uri", unlike the pipeline, which names the current one.
    for (GstObject* from = GST_MESSAGE_SRC(message); from && from != GST_OBJECT(pipeline_);
         from = GST_OBJECT_PARENT(from)) {
        // The nearest object with a "uri" decides, going from the sender up towards the pipeline.
        // If there is none, the error is taken to concern the current entry.
        if (!g_object_class_find_property(G_OBJECT_GET_CLASS(from), "uri")) continue;
        gchar* uri = nullptr;
        g_object_get(from, "uri", &uri, nullptr);
        bool earlier = uri && entryUri_ != uri;
        g_free(uri);
        return earlier;
    }
    return false;
}

// startEntry moves entry_ along even when it fails, so entries already tried are not tried again.
// With entry_ 1 of four entries it tries 2, then 3.
bool MediaPlayer::startNextEntry(bool playing) {
    for (size_t next = entry_ + 1; next < entries_.size(); ++next)
        if (startEntry(next, playing)) return true;
    return false;
}

// Tries the next entry first, then a loop back to the first, and only then stops. The first two
// leave playState_ alone, so no signal is raised. After a list, the first entry is loaded again
// before the rewind; a single file just needs the seek.
void MediaPlayer::endOfMedia() {
    if (startNextEntry(true)) return;
    if (looping_ && startEntry(0, true)) return;
    if (entry_ != 0) startEntry(0, false);
    rewindPaused();
    setPlayState(Stopped);
}

void MediaPlayer::closeAfterFailure() {
    // The pipeline is shut down but kept; the Closed state is what makes play() do nothing from
    // here on.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    openState_ = Closed;
    unsigned opens = opens_;
    emit failed();
    // A receiver may have opened other media in its place, which is not stopped.
    if (opens == opens_) setPlayState(Stopped);
}

}  // namespace platform
