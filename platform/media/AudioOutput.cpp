#include "platform/media/AudioOutput.h"

#include <cstdlib>
#include <cstring>

#include <alsa/asoundlib.h>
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

struct SinkKind {
    const char* factory;
    const char* deviceProvider;  // lists the server's outputs; nullptr: not asked
};

constexpr SinkKind kSinks[] = {
    {"pulsesink", "pulsedeviceprovider"},
    {"pipewiresink", "pipewiredeviceprovider"},
    {"alsasink", nullptr},
};

bool isAutomaticNullSink(GstDevice* device) {
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) return false;
    gchar* name = nullptr;
    g_object_get(device, "internal-name", &name, nullptr);
    const bool automatic = name && std::strcmp(name, kAutomaticNullSink) == 0;
    g_free(name);
    return automatic;
}

// Whether a server that answered has an output anyone can hear: a sink other than its automatic
// null sink. A server whose outputs cannot be listed is taken at its word.
bool serverPlaysSomewhere(const char* providerName) {
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(providerName);
    if (!provider) return true;
    GList* devices = gst_device_provider_get_devices(provider);
    bool heard = false;
    for (GList* item = devices; item; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        if (gst_device_has_classes(device, "Audio/Sink") && !isAutomaticNullSink(device)) heard = true;
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(provider);
    return heard;
}

// Whether ALSA's default device plays to a sound card of its own, rather than through a plugin
// (to a sound server, which may be the one found playing to nobody) or to no card at all.
bool alsaDefaultOnACard() {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    const bool onCard = snd_pcm_info(pcm, info) == 0 && snd_pcm_info_get_card(info) >= 0;
    snd_pcm_close(pcm);
    return onCard;
}

// A sink of the named kind that reached READY, which for these sinks means the server or the
// device answered; nullptr when the plugin is missing or nothing answers.
GstElement* answeringSink(const char* factory) {
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) return nullptr;
    gst_object_ref_sink(sink);
    if (std::strcmp(factory, "alsasink") == 0) g_object_set(sink, "device", "default", nullptr);
    bool answers = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    if (answers) return sink;
    gst_object_unref(sink);
    return nullptr;
}

}  // namespace

AudioOutput openAudioOutput() {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    if (GstElement* sink = describedSink()) return {sink, "TESSALY_AUDIO_SINK", {}};
    bool onlyNullOutputs = false;  // a server answered, but plays to nobody
    for (const SinkKind& kind : kSinks) {
        GstElement* sink = answeringSink(kind.factory);
        if (!sink) continue;
        // Once a server was found playing to nobody, ALSA's default is taken only on a card: on
        // a desktop it is most often a plugin to that same server.
        const bool playsNowhere = kind.deviceProvider ? !serverPlaysSomewhere(kind.deviceProvider)
                                                      : onlyNullOutputs && !alsaDefaultOnACard();
        if (playsNowhere) {
            onlyNullOutputs = true;
            gst_object_unref(sink);
            continue;
        }
        // Handed on as if just made: playbin takes the floating reference.
        g_object_force_floating(G_OBJECT(sink));
        return {sink, kind.factory, {}};
    }
    GstElement* silent = gst_element_factory_make("fakesink", nullptr);
    if (silent) g_object_set(silent, "sync", TRUE, nullptr);
    return {silent, "",
            onlyNullOutputs ? "the sound server has no sound card, only its null output, and no other server or "
                              "device answers"
                            : "no sound server or device answers"};
}

AudioOutput reachableAudioOutput() {
    AudioOutput output = openAudioOutput();
    if (output.sink) {
        gst_object_ref_sink(output.sink);
        gst_object_unref(output.sink);
        output.sink = nullptr;
    }
    return output;
}

}  // namespace platform
