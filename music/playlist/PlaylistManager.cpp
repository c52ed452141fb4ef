/*
 * Keeps each song as one heap object that two vectors point to: items_ in list order and shuffled_
 * in play order. current_ indexes whichever of the two shuffle_ selects, so code that flips the
 * mode or translates a position looks the item up by pointer. Public calls take the recursive
 * lock_, change the vectors and post events while still holding it. Adding songs can start a
 * detached thread that reads metadata outside lock_ and takes it again to store the result.
 * metadataState decides whether Clear or that thread deletes an item, and requests_ keeps the
 * destructor waiting until the threads are done.
 */
#include "music/playlist/PlaylistManager.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include "music/core/Event.h"

namespace music {

PlaylistManager::PlaylistManager(EngineContext* context) : context_(context), random_(std::random_device{}()) {
    bool shuffle = false;
    // A failed read leaves shuffle_ at its default of false.
    if (context_->prefs && context_->prefs->GetPrefBoolean("PlaylistShuffle", &shuffle) == kError_Success)
        shuffle_ = shuffle;
    int32_t repeat = 0;
    if (context_->prefs) context_->prefs->GetPrefInt32("PlaylistRepeat", &repeat);
    // The screen saver always plays its list round and round.
    repeat_ = kPlaylistMode_RepeatAll;
}

PlaylistManager::~PlaylistManager() {
    {
        std::unique_lock wait(requestsLock_);
        // The detached threads use this object and its items, so nothing may be torn down before
        // the count reaches zero. lock_ is not held here, because a running request needs it to
        // finish.
        requestsDone_.wait(wait, [this] { return requests_ == 0; });
    }
    if (context_->prefs) {
        context_->prefs->SetPrefBoolean("PlaylistShuffle", shuffle_);
        context_->prefs->SetPrefInt32("PlaylistRepeat", repeat_);
    }
    // shuffled_ holds the same pointers, so deleting through items_ frees each song once.
    for (PlaylistItem* item : items_) delete item;
}

// Callers hold lock_, so AcceptEvent runs under it. Without a target the event is simply
// destroyed.
void PlaylistManager::Post(std::unique_ptr<Event> event) {
    if (context_->target) context_->target->AcceptEvent(std::move(event));
}

void PlaylistManager::AddMetadataFormat(std::unique_ptr<MetadataFormat> format) {
    std::lock_guard lock(lock_);
    metadataFormats_.push_back(std::move(format));
    // The stable sort keeps formats of equal priority in the order they were added.
    std::stable_sort(metadataFormats_.begin(), metadataFormats_.end(),
                     [](const auto& a, const auto& b) { return a->Priority() < b->Priority(); });
}

Error PlaylistManager::AddItem(const char* location) { return AddItem(location, UINT32_MAX); }

Error PlaylistManager::AddItem(const char* location, uint32_t index) {
    if (!location) return kError_InvalidParameter;
    std::lock_guard lock(lock_);
    if (ReadPlaylist(location, nullptr) == kError_Success) return kError_Success;
    return Insert(location, index);
}

Error PlaylistManager::Insert(const char* location, uint32_t index) {
    auto* item = new PlaylistItem;
    item->location = location;
    // An index past the end is cut to the size: with 5 items, UINT32_MAX becomes 5, which appends.
    const uint32_t at = std::min<uint32_t>(index, static_cast<uint32_t>(items_.size()));
    items_.insert(items_.begin() + at, item);
    // Appending leaves the positions of the songs already in the shuffled order unchanged, so
    // current_ needs no shift while shuffle is on.
    shuffled_.push_back(item);
    // An order drawn earlier for the next round lacks the new song, so it is dropped and drawn
    // again when needed.
    nextRound_.clear();
    if (current_ == -1) {
        SetCurrent(0);
    } else if (!shuffle_ && static_cast<int32_t>(at) <= current_) {
        // The insertion pushed the current song one place back. With current_ 2 and an insertion
        // at 1, the same song is now at 3.
        SetCurrent(current_ + 1);
    }
    // The worker needs lock_, which the caller still holds, so kEvent_ItemUpdated cannot be posted
    // before kEvent_ItemAdded.
    RetrieveMetadata({item});
    Post(std::make_unique<PlaylistItemEvent>(kEvent_ItemAdded, item, this));
    return kError_Success;
}

Error PlaylistManager::AddItems(const std::vector<std::string>* locations, bool retrieveMetadata) {
    if (!locations) return kError_InvalidParameter;
    std::lock_guard lock(lock_);
    std::vector<PlaylistItem*> added;
    for (const std::string& location : *locations) {
        auto* item = new PlaylistItem;
        item->location = location;
        added.push_back(item);
    }
    items_.insert(items_.end(), added.begin(), added.end());
    // Only the new songs are mixed, among themselves, and then go behind the existing shuffled
    // order, so the current position and the songs already queued stay put.
    std::vector<PlaylistItem*> shuffled = added;
    Shuffle(shuffled);
    shuffled_.insert(shuffled_.end(), shuffled.begin(), shuffled.end());
    nextRound_.clear();
    if (current_ == -1 && !items_.empty()) SetCurrent(0);
    if (retrieveMetadata) RetrieveMetadata(added);
    Post(std::make_unique<PlaylistItemsEvent>(std::vector<const PlaylistItem*>(added.begin(), added.end()), this));
    return kError_Success;
}

Error PlaylistManager::Clear() {
    std::lock_guard lock(lock_);
    std::vector<uint32_t> indices;
    // Walks backwards so the event lists the highest index first, 2, 1, 0 for three songs;
    // removing in that order never shifts an index still to come.
    for (size_t i = items_.size(); i-- > 0;) {
        PlaylistItem* item = items_[i];
        // The metadata thread still uses this item, so deletion passes to it through state 2.
        if (item->metadataState == 1)
            item->metadataState = 2;  // its request deletes it
        else
            delete item;
        indices.push_back(static_cast<uint32_t>(i));
    }
    Post(std::make_unique<PlaylistClearedEvent>(std::move(indices), this));
    items_.clear();
    shuffled_.clear();
    nextRound_.clear();
    current_ = -1;
    return kError_Success;
}

// Clear deletes the items, so the returned pointer holds only until then; GetCurrentLocation
// copies the text under the lock instead.
const PlaylistItem* PlaylistManager::GetCurrentItem() {
    std::lock_guard lock(lock_);
    const auto& order = ActiveOrder();
    if (order.empty() || current_ < 0 || current_ >= static_cast<int32_t>(order.size())) return nullptr;
    return order[current_];
}

bool PlaylistManager::GetCurrentLocation(std::string& location) {
    std::lock_guard lock(lock_);
    const PlaylistItem* item = GetCurrentItem();
    if (!item) return false;
    location = item->location;
    return true;
}

int32_t PlaylistManager::GetCurrentIndex() {
    std::lock_guard lock(lock_);
    if (items_.empty() || current_ < 0) return -1;
    if (!shuffle_) return current_;
    // Translates a shuffled position into a list position. With items A, B, C shuffled as C, A, B,
    // current_ 0 means C and the result is 2.
    auto found = std::find(items_.begin(), items_.end(), shuffled_[current_]);
    return static_cast<int32_t>(found - items_.begin());
}

void PlaylistManager::SetCurrent(int32_t index) {
    current_ = index;
    const auto& order = ActiveOrder();
    const PlaylistItem* item = index >= 0 && index < static_cast<int32_t>(order.size()) ? order[index] : nullptr;
    Post(std::make_unique<PlaylistItemEvent>(kEvent_CurrentItemChanged, item, this));
}

Error PlaylistManager::SetCurrentIndex(uint32_t index) {
    std::lock_guard lock(lock_);
    // The index counts in list order, and an empty list rejects every value.
    if (index >= items_.size()) return kError_InvalidParameter;
    int32_t position = static_cast<int32_t>(index);
    if (shuffle_)
        position =
            static_cast<int32_t>(std::find(shuffled_.begin(), shuffled_.end(), items_[index]) - shuffled_.begin());
    SetCurrent(position);
    return kError_Success;
}

uint32_t PlaylistManager::CountItems() {
    std::lock_guard lock(lock_);
    return static_cast<uint32_t>(items_.size());
}

const PlaylistItem* PlaylistManager::ItemAt(uint32_t index) {
    std::lock_guard lock(lock_);
    return index < items_.size() ? items_[index] : nullptr;
}

Error PlaylistManager::Next(bool userAction) { return Step(true, userAction); }

Error PlaylistManager::Previous(bool userAction) { return Step(false, userAction); }

// An automatic step in repeat-one mode keeps the item; otherwise the index moves, and at the end
// of the list (the start, going back) it wraps in repeat-all mode or for the user.
Error PlaylistManager::Step(bool forward, bool userAction) {
    std::lock_guard lock(lock_);
    const int32_t n = static_cast<int32_t>(items_.size());
    if (n == 0) {
        current_ = -1;
        return kError_Success;
    }
    int32_t p = current_;
    if (repeat_ != kPlaylistMode_RepeatOne || userAction) {
        // With 3 songs, going forward from 2 or back from 0 is not inside, so the step either
        // wraps or stays where it is.
        const bool inside = forward ? p + 1 < n : p > 0;
        if (inside) {
            p += forward ? 1 : -1;
        } else if (repeat_ == kPlaylistMode_RepeatAll || userAction) {
            // Wrapping in either direction enters a new round; going back lands on that round's
            // last song.
            if (shuffle_) TakeNextRound();
            p = forward ? 0 : n - 1;
        }
    }
    // Posts the change event even when the position stays the same, as in an automatic repeat-one
    // step.
    SetCurrent(p);
    return kError_Success;
}

bool PlaylistManager::PeekNextLocation(std::string& location, uint32_t steps) {
    std::lock_guard lock(lock_);
    const int32_t n = static_cast<int32_t>(items_.size());
    const int32_t p = current_;
    if (n == 0 || p < 0) return false;
    if (repeat_ == kPlaylistMode_RepeatOne) {
        location = ActiveOrder()[p]->location;
        return true;
    }
    // At most n steps keeps at - n no greater than p, so the lookup after a wrap stays in range.
    if (steps == 0 || steps > static_cast<uint32_t>(n)) return false;
    // With 4 songs, p 3 and 2 steps, at is 5, which means index 1 of the following round.
    const int32_t at = p + static_cast<int32_t>(steps);
    if (at < n) {
        location = ActiveOrder()[at]->location;
        return true;
    }
    if (repeat_ != kPlaylistMode_RepeatAll) return false;
    location = (shuffle_ ? NextRound() : items_)[at - n]->location;
    return true;
}

bool PlaylistManager::HasNext() {
    std::lock_guard lock(lock_);
    if (repeat_ == kPlaylistMode_RepeatOne || repeat_ == kPlaylistMode_RepeatAll) return true;
    // The cast comes before the subtraction, so an empty list gives -1 instead of wrapping round
    // as an unsigned size.
    return current_ < static_cast<int32_t>(items_.size()) - 1;
}

Error PlaylistManager::SetShuffle(bool flag) {
    std::lock_guard lock(lock_);
    const auto& before = ActiveOrder();
    // Must be read before shuffle_ changes, since ActiveOrder then selects the other vector and
    // current_ would point at a different song.
    PlaylistItem* current = current_ >= 0 && current_ < static_cast<int32_t>(before.size()) ? before[current_]
                                                                                            : nullptr;
    shuffle_ = flag;
    nextRound_.clear();
    if (flag) Shuffle(shuffled_);
    if (current) {
        const auto& order = ActiveOrder();
        // The same song keeps playing at its new position, so no current-item event is posted. If
        // B, at 1 in A, B, C, is shuffled to C, A, B, current_ becomes 2.
        current_ = static_cast<int32_t>(std::find(order.begin(), order.end(), current) - order.begin());
    }
    Post(std::make_unique<ShuffleEvent>(flag, this));
    return kError_Success;
}

bool PlaylistManager::GetShuffle() {
    std::lock_guard lock(lock_);
    return shuffle_;
}

RepeatMode PlaylistManager::GetRepeatMode() {
    std::lock_guard lock(lock_);
    return repeat_;
}

Error PlaylistManager::SetRepeatMode(RepeatMode mode) {
    std::lock_guard lock(lock_);
    repeat_ = mode;
    return kError_Success;
}

Error PlaylistManager::ReadPlaylist(const char* location, std::vector<std::string>*) {
    if (!location) return kError_InvalidParameter;
    // No playlist format is loaded, so no extension matches.
    return kError_FormatNotSupported;
}

void PlaylistManager::Shuffle(std::vector<PlaylistItem*>& items) { std::shuffle(items.begin(), items.end(), random_); }

// Drawn when first looked at, so the song that opens the round can be queued while the last
// one of this round plays; it never opens with the song that closed this one.
const std::vector<PlaylistItem*>& PlaylistManager::NextRound() {
    // Equal sizes mean the order is already drawn, so repeated peeks and the later step agree on
    // it.
    if (nextRound_.size() == shuffled_.size()) return nextRound_;
    nextRound_ = shuffled_;
    Shuffle(nextRound_);
    if (nextRound_.size() > 1 && nextRound_.front() == shuffled_.back()) {
        // Position 0 is left out so the swap always changes the opening song. If C closed this
        // round and C, A, B was drawn, the result is A, C, B or B, A, C.
        std::uniform_int_distribution<size_t> other(1, nextRound_.size() - 1);
        std::swap(nextRound_.front(), nextRound_[other(random_)]);
    }
    return nextRound_;
}

void PlaylistManager::TakeNextRound() {
    // Uses the order already peeked at, or draws one if nobody looked.
    NextRound();
    shuffled_.swap(nextRound_);
    nextRound_.clear();
}

void PlaylistManager::StartShuffledRound() {
    std::lock_guard lock(lock_);
    if (!shuffle_ || shuffled_.empty()) return;
    Shuffle(shuffled_);
    nextRound_.clear();
    SetCurrent(0);
}

void PlaylistManager::RetrieveMetadata(std::vector<PlaylistItem*> items) {
    std::vector<PlaylistItem*> requested;
    for (PlaylistItem* item : items) {
        // An item whose request is still running is skipped, so no two threads fill the same item.
        // Callers hold lock_, which guards the state.
        if (item->metadataState != 0) continue;
        item->metadataState = 1;
        requested.push_back(item);
    }
    if (requested.empty()) return;
    {
        std::lock_guard count(requestsLock_);
        // Counted before the thread starts, so the destructor cannot see zero while a request is
        // about to run.
        ++requests_;
    }
    try {
        std::thread([this, requested] { MetadataThread(requested); }).detach();
    } catch (const std::system_error&) {
        // No thread will handle these items, so they return to state 0, where Clear can delete
        // them itself and a later request can take them.
        for (PlaylistItem* item : requested) item->metadataState = 0;
        std::lock_guard count(requestsLock_);
        --requests_;
    }
}

void PlaylistManager::MetadataThread(std::vector<PlaylistItem*> items) {
    for (PlaylistItem* item : items) {
        Metadata metadata;
        std::vector<MetadataFormat*> formats;
        {
            std::lock_guard lock(lock_);
            // Plain pointers are copied so the reading runs without lock_. Formats are added but
            // not removed while requests run, and sorting moves only their owners, so the pointers
            // stay valid.
            for (const auto& format : metadataFormats_) formats.push_back(format.get());
        }
        // The item stays alive while its state is 1, so its location can be read unlocked.
        for (MetadataFormat* format : formats) format->ReadMetadata(item->location, metadata);
        std::lock_guard lock(lock_);
        // Clear ran during the read and dropped the item from both orders, leaving this thread its
        // last holder.
        if (item->metadataState == 2) {
            delete item;
            continue;
        }
        item->metadata = metadata;
        item->metadataState = 0;
        Post(std::make_unique<PlaylistItemEvent>(kEvent_ItemUpdated, item, this));
    }
    std::lock_guard count(requestsLock_);
    --requests_;
    // Notifies with requestsLock_ still held, so the destructor cannot wake and destroy the
    // condition variable before this call is finished with it.
    requestsDone_.notify_all();
}

}  // namespace music
