// Events: heap records whose first field is a 32-bit type code, posted to a receiver that takes
// them over. The player's codes (EventType) and the in-band codes of the event buffer
// (BufferEventType) are separate vocabularies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace music {

enum EventType : int32_t {
    kEvent_Stop = 1,
    kEvent_Play = 2,
    kEvent_Next = 3,
    kEvent_Previous = 4,
    kEvent_Pause = 5,
    kEvent_PlayPaused = 6,
    kEvent_Quit = 7,
    kEvent_QuitRequest = 8,
    kEvent_QuitAck = 10,
    kEvent_PlaylistDone = 11,
    kEvent_SongEnded = 12,
    kEvent_MediaInfo = 18,
    kEvent_TimeInfo = 19,
    kEvent_Stopped = 20,
    kEvent_Paused = 21,
    kEvent_Resume = 22,
    kEvent_TogglePause = 24,
    kEvent_Playing = 26,
    kEvent_Seek = 27,
    kEvent_ErrorText = 28,
    kEvent_MpegInfo = 29,
    kEvent_ShuffleChanged = 34,
    kEvent_ItemUpdated = 36,
    kEvent_SetEqualizer = 38,
    kEvent_TimeInfoAlt = 39,
    kEvent_QueryVolume = 40,
    kEvent_SetVolume = 41,
    kEvent_BufferStatus = 44,
    kEvent_StatusText = 46,
    kEvent_VolumeValue = 47,
    kEvent_ItemAdded = 58,
    kEvent_PlaylistCleared = 59,
    kEvent_CurrentItemChanged = 60,
    kEvent_QueryState = 66,
    kEvent_ItemsAdded = 76,
    kEvent_ErrorStop = 77,
};

enum BufferEventType : int32_t {
    kEvent_OutputInfo = 0,
    kEvent_FrameIndex = 1,
    kEvent_OutputReset = 2,
    kEvent_EndOfStream = 3,
};

struct Event {
    explicit Event(int32_t type) : type(type) {}
    virtual ~Event() = default;
    int32_t Type() const { return type; }
    int32_t type;
};

// Receives events and owns them from then on. Any thread may post.
class EventReceiver {
public:
    virtual ~EventReceiver() = default;
    virtual int32_t AcceptEvent(std::unique_ptr<Event> event) = 0;
    // Several events, in their order: a receiver with a thread of its own wakes once for them all.
    virtual int32_t AcceptEvents(std::vector<std::unique_ptr<Event>> events) {
        for (auto& event : events) AcceptEvent(std::move(event));
        return 0;
    }
};

// A user interface of the player: it looks at each event; the player deletes it afterwards.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual int32_t AcceptEvent(const Event& event) = 0;
};

// kEvent_SongEnded and kEvent_ErrorStop from a song's pipeline, marked with the song they end,
// so the player can tell a late one from a song it has already left.
struct SongEvent : Event {
    SongEvent(int32_t type, uint32_t song) : Event(type), song(song) {}
    uint32_t song;
};

// kEvent_ErrorText and kEvent_StatusText.
struct TextEvent : Event {
    TextEvent(int32_t type, std::string text) : Event(type), text(std::move(text)) {}
    std::string text;
};

struct TimeInfoEvent : Event {
    TimeInfoEvent() : Event(kEvent_TimeInfo) {}
    int32_t hours = 0, minutes = 0, seconds = 0;
    int32_t reserved1 = 0, reserved2 = 0;
    float totalSeconds = 0;
};

// kEvent_Seek, kEvent_SetVolume, kEvent_VolumeValue, kEvent_FrameIndex: one 32-bit value.
struct ValueEvent : Event {
    ValueEvent(int32_t type, int32_t value) : Event(type), value(value) {}
    int32_t value;
};

struct EqualizerEvent : Event {
    EqualizerEvent() : Event(kEvent_SetEqualizer) {}
    float gains[32] = {};
    bool enable = false;
    bool gainsGiven = false;
};

struct BufferStatusEvent : Event {
    BufferStatusEvent(bool buffering, int32_t inputPercent, int32_t outputPercent)
        : Event(kEvent_BufferStatus), buffering(buffering), inputPercent(inputPercent), outputPercent(outputPercent) {}
    bool buffering;
    int32_t inputPercent, outputPercent;
};

// PCM format of the blocks that follow in an event buffer.
struct OutputInfo {
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t blockBytes = 0;
    uint32_t samplesPerBlock = 0;
};

struct OutputInfoEvent : Event {
    explicit OutputInfoEvent(const OutputInfo& info) : Event(kEvent_OutputInfo), info(info) {}
    OutputInfo info;
};

struct MpegInfo {
    int32_t totalFrames = 0;
    float secondsPerFrame = 0;
    int32_t frameBytes = 0;
    int32_t bitRate = 0;  // 0 with a VBR header
    int32_t samplesPerSecond = 0;
    int32_t layer = 0;    // 1, 2 or 3
    int32_t version = 0;  // 1, 2, or 3 for MPEG 2.5
    int32_t channels = 0;
    int32_t original = 0, protection = 0, emphasis = 0, mode = 0, modeExtension = 0;
};

struct MpegInfoEvent : Event {
    explicit MpegInfoEvent(const MpegInfo& info) : Event(kEvent_MpegInfo), info(info) {}
    MpegInfo info;
};

struct MediaInfoEvent : Event {
    MediaInfoEvent() : Event(kEvent_MediaInfo) {}
    std::vector<std::unique_ptr<Event>> children;
    bool ownsChildren = true;
    float totalSeconds = 0;
    int32_t itemNumber = 0, itemCount = 0;
    char title[512] = {};
    int32_t flags = 0;
    uint32_t song = 0;  // the pipeline serial of the song described
};

class PlaylistManager;
struct PlaylistItem;

// kEvent_ItemAdded, kEvent_ItemUpdated, kEvent_CurrentItemChanged: one item of a list.
struct PlaylistItemEvent : Event {
    PlaylistItemEvent(int32_t type, const PlaylistItem* item, const PlaylistManager* manager)
        : Event(type), item(item), manager(manager) {}
    const PlaylistItem* item;
    const PlaylistManager* manager;
};

struct PlaylistItemsEvent : Event {
    PlaylistItemsEvent(std::vector<const PlaylistItem*> items, const PlaylistManager* manager)
        : Event(kEvent_ItemsAdded), items(std::move(items)), manager(manager) {}
    std::vector<const PlaylistItem*> items;
    const PlaylistManager* manager;
};

struct PlaylistClearedEvent : Event {
    PlaylistClearedEvent(std::vector<uint32_t> indices, const PlaylistManager* manager)
        : Event(kEvent_PlaylistCleared), indices(std::move(indices)), manager(manager) {}
    std::vector<uint32_t> indices;
    const PlaylistManager* manager;
};

struct ShuffleEvent : Event {
    ShuffleEvent(bool shuffle, const PlaylistManager* manager)
        : Event(kEvent_ShuffleChanged), shuffle(shuffle), manager(manager) {}
    bool shuffle;
    const PlaylistManager* manager;
};

}  // namespace music
