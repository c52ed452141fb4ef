#include "platform/media/AudioOutput.h"

#include <cstdlib>

#include <gst/gst.h>

namespace platform {
namespace {

GstElement* describedSink() {
    const char* description = std::getenv("TESSALY_AUDIO_SINK");
    if (!description || !*description) return nullptr;
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
    if (error) g_error_free(error);
    return sink;
}

// A sink of the named kind that reached READY, which for these sinks means the server or the
// device answered; nullptr when the plugin is missing or nothing answers.
GstElement* answeringSink(const char* factory) {
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) return nullptr;
    gst_object_ref_sink(sink);
    if (std::string(factory) == "alsasink") g_object_set(sink, "device", "default", nullptr);
    bool answers = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    if (answers) return sink;
    gst_object_unref(sink);
    return nullptr;
}

constexpr const char* kSinks[] = {"pulsesink", "pipewiresink", "alsasink"};

}  // namespace

AudioOutput openAudioOutput() {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    if (GstElement* sink = describedSink()) return {sink, "TESSALY_AUDIO_SINK"};
    for (const char* factory : kSinks) {
        if (GstElement* sink = answeringSink(factory)) {
            // Handed on as if just made: playbin takes the floating reference.
            g_object_force_floating(G_OBJECT(sink));
            return {sink, factory};
        }
    }
    GstElement* silent = gst_element_factory_make("fakesink", nullptr);
    if (silent) g_object_set(silent, "sync", TRUE, nullptr);
    return {silent, ""};
}

std::string reachableAudioOutput() {
    AudioOutput output = openAudioOutput();
    if (output.sink) {
        gst_object_ref_sink(output.sink);
        gst_object_unref(output.sink);
    }
    return output.name;
}

}  // namespace platform
