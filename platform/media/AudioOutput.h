// Where the media player's sound goes, and whether anyone can hear it. The outputs are tried in
// order: the sink TESSALY_AUDIO_SINK describes (tests), then a PulseAudio server, a PipeWire
// server and ALSA's default device; the first that accepts a connection is taken. When none
// does the sound goes to a sink that only keeps time, and the output has no name: the caller
// must then show the alarm rather than rely on it being heard.
#pragma once

#include <string>

typedef struct _GstElement GstElement;

namespace platform {

struct AudioOutput {
    GstElement* sink = nullptr;  // floating reference, for playbin's "audio-sink"
    std::string name;            // "pulsesink", "pipewiresink", "alsasink", "TESSALY_AUDIO_SINK"; empty: none heard
};

AudioOutput openAudioOutput();

// The name of the output a player would use now, the outputs tried in the order above; empty
// when no sound server or device answers. Nothing is kept open.
std::string reachableAudioOutput();

// The outputs tried after the test sink, in order, as one text for messages.
inline constexpr const char* kAudioOutputsTried = "PulseAudio, PipeWire, ALSA default";

}  // namespace platform
