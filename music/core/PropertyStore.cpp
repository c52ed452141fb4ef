/*
 * Maps names to owned values and tells the watchers of a name about each new value. Setting a name
 * creates its entry, so a watcher can register only after the first set.
 */
#include "music/core/PropertyStore.h"

#include <algorithm>
#include <mutex>

namespace music {

Error PropertyStore::GetProperty(const std::string& name, const PropertyValue** value) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return kError_UnknownError;
    // The store keeps ownership: the pointer holds until the name is set again.
    if (value) *value = found->second.value.get();
    return kError_Success;
}

Error PropertyStore::SetProperty(const std::string& name, std::unique_ptr<PropertyValue> value) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[name];
    entry.value = std::move(value);
    // Watchers run with the lock held; the mutex is recursive, so they may read properties from
    // the callback.
    for (PropertyWatcher* watcher : entry.watchers) watcher->PropertyChange(name, entry.value.get());
    return kError_Success;
}

Error PropertyStore::RegisterPropertyWatcher(const std::string& name, PropertyWatcher* watcher) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return kError_UnknownError;
    found->second.watchers.push_back(watcher);
    return kError_Success;
}

Error PropertyStore::RemovePropertyWatcher(const std::string& name, PropertyWatcher* watcher) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return kError_UnknownError;
    auto& watchers = found->second.watchers;
    // Drops every registration of this watcher, duplicates included; finding none still counts as
    // success.
    watchers.erase(std::remove(watchers.begin(), watchers.end(), watcher), watchers.end());
    return kError_Success;
}

}  // namespace music
