// Where the media player's sound goes, and whether anyone can hear it. The outputs are tried in
// order: the sink TESSALY_AUDIO_SINK describes (tests), then a PulseAudio server, a PipeWire
// server and ALSA's default device; the first that accepts a connection and has somewhere to
// play is taken. A server whose only output is the null sink it makes for itself when it finds
// no sound card (PulseAudio's "auto_null", also what PipeWire's Pulse server shows), or that has
// no output at all (PipeWire running on its dummy driver), plays to nobody and is passed over;
// a null sink someone loaded under a name of their own, or the one TESSALY_AUDIO_SINK names, is
// taken as meant. After such a server ALSA's default device is taken only when it is on a card,
// not a plugin (most often to that same server). When no output is left the sound goes to a sink that only keeps time, the
// output has no name and `unheard` says why: the caller must then show the alarm rather than
// rely on it being heard.
#pragma once

#include <string>

typedef struct _GstElement GstElement;

namespace platform {

struct AudioOutput {
    GstElement* sink = nullptr;  // floating reference, for playbin's "audio-sink"
    std::string name;            // "pulsesink", "pipewiresink", "alsasink", "TESSALY_AUDIO_SINK"; empty: none heard
    std::string unheard;         // when name is empty, why: a short clause for messages
};

AudioOutput openAudioOutput();

// The output a player would use now, chosen as above, with no sink: nothing is kept open.
AudioOutput reachableAudioOutput();

// The outputs tried after the test sink, in order, as one text for messages.
inline constexpr const char* kAudioOutputsTried = "PulseAudio, PipeWire, ALSA default";

// The name PulseAudio gives the null sink it makes when it finds no sound card.
inline constexpr const char* kAutomaticNullSink = "auto_null";

}  // namespace platform
