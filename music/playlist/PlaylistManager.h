// The ordered list of songs, the current position in it, an optional shuffled order and the
// repeat mode; decides which item comes next or before and tells the player about every change.
// Metadata is filled in by metadata format objects on one short-lived thread per request; an
// item removed while its request runs lives on until the request has finished with it.
// Playlist-file and metadata plug-ins are not loaded, so ReadPlaylist answers 42 for every
// location.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "music/core/EngineContext.h"
#include "music/core/Errors.h"
#include "music/core/Event.h"
#include "music/core/Mutex.h"

namespace music {

struct Metadata {
    std::string artist, album, title, comment, genre, fileName;
    int32_t year = 0, track = 0, time = 0, size = 0;
};

struct PlaylistItem {
    Metadata metadata;
    std::string location;
    // 0 none, 1 a metadata request is running, 2 removed while its request was running.
    int32_t metadataState = 0;
};

// Fills an item's metadata from its location.
class MetadataFormat {
public:
    virtual ~MetadataFormat() = default;
    virtual int32_t Priority() const = 0;
    virtual void ReadMetadata(const std::string& location, Metadata& metadata) = 0;
};

enum RepeatMode : int32_t { kPlaylistMode_RepeatNone = 0, kPlaylistMode_RepeatOne = 1, kPlaylistMode_RepeatAll = 2 };

class PlaylistManager {
public:
    explicit PlaylistManager(EngineContext* context);
    ~PlaylistManager();
    PlaylistManager(const PlaylistManager&) = delete;
    PlaylistManager& operator=(const PlaylistManager&) = delete;

    Error AddItem(const char* location);
    // Inserts before index (appends when index is past the end).
    Error AddItem(const char* location, uint32_t index);
    Error AddItems(const std::vector<std::string>* locations, bool retrieveMetadata);
    Error Clear();
    const PlaylistItem* GetCurrentItem();
    // A copy of the current item's location, taken under the lock; false when there is none.
    bool GetCurrentLocation(std::string& location);
    // Position of the current item in the list (also with shuffle on), -1 when empty.
    int32_t GetCurrentIndex();
    Error SetCurrentIndex(uint32_t index);
    uint32_t CountItems();
    const PlaylistItem* ItemAt(uint32_t index);
    Error Next(bool userAction);
    Error Previous(bool userAction);
    bool HasNext();
    // The location `steps` automatic steps (at most one round) would go to, without stepping;
    // false when there is none. A wrap into a new shuffled round draws that round's order now.
    bool PeekNextLocation(std::string& location, uint32_t steps = 1);
    Error SetShuffle(bool flag);
    bool GetShuffle();
    // With shuffle on: a new order, played from its first song (for a list filled after
    // shuffle was switched on).
    void StartShuffledRound();
    RepeatMode GetRepeatMode();
    Error SetRepeatMode(RepeatMode mode);
    // 0 when a playlist format read the location, 42 when none has its extension, 2 for null.
    Error ReadPlaylist(const char* location, std::vector<std::string>* list);

    // Metadata formats, kept sorted by priority, lowest first.
    void AddMetadataFormat(std::unique_ptr<MetadataFormat> format);

private:
    Error Insert(const char* location, uint32_t index);
    Error Step(bool forward, bool userAction);
    std::vector<PlaylistItem*>& ActiveOrder() { return shuffle_ ? shuffled_ : items_; }
    // Sets the current index in the active order and posts kEvent_CurrentItemChanged.
    void SetCurrent(int32_t index);
    void RetrieveMetadata(std::vector<PlaylistItem*> items);
    void MetadataThread(std::vector<PlaylistItem*> items);
    void Post(std::unique_ptr<Event> event);
    void Shuffle(std::vector<PlaylistItem*>& items);
    // The shuffled order of the round after this one, and the step into it.
    const std::vector<PlaylistItem*>& NextRound();
    void TakeNextRound();

    EngineContext* context_;
    std::vector<PlaylistItem*> items_;
    std::vector<PlaylistItem*> shuffled_;
    // The next round's order once peeked at; empty otherwise.
    std::vector<PlaylistItem*> nextRound_;
    std::minstd_rand random_;
    int32_t current_ = -1;
    bool shuffle_ = false;
    RepeatMode repeat_ = kPlaylistMode_RepeatNone;
    // Guards the orders, the generator, the index, the modes and the formats (recursive: the
    // public calls nest).
    Mutex lock_;
    std::vector<std::unique_ptr<MetadataFormat>> metadataFormats_;

    // Requests still running; the destructor waits for them.
    std::mutex requestsLock_;
    std::condition_variable requestsDone_;
    int requests_ = 0;
};

}  // namespace music
