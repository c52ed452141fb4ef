// Named run-time properties with watchers. Nothing in the screen saver sets one; the store is
// there for the stages' look-ups (MainWindow, MainHwnd), which then find nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "music/core/Errors.h"
#include "music/core/Mutex.h"

namespace music {

class PropertyValue {
public:
    virtual ~PropertyValue() = default;
};

class StringValue : public PropertyValue {
public:
    explicit StringValue(std::string text) : text_(std::move(text)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class PropertyWatcher {
public:
    virtual ~PropertyWatcher() = default;
    virtual Error PropertyChange(const std::string& name, const PropertyValue* value) = 0;
};

// The property interface the player offers and the stages use.
class Properties {
public:
    virtual ~Properties() = default;
    // 0 and the value when the name exists, else 1.
    virtual Error GetProperty(const std::string& name, const PropertyValue** value) = 0;
    virtual Error SetProperty(const std::string& name, std::unique_ptr<PropertyValue> value) = 0;
    // Only on an existing entry; 1 otherwise.
    virtual Error RegisterPropertyWatcher(const std::string& name, PropertyWatcher* watcher) = 0;
    virtual Error RemovePropertyWatcher(const std::string& name, PropertyWatcher* watcher) = 0;
};

class PropertyStore : public Properties {
public:
    Error GetProperty(const std::string& name, const PropertyValue** value) override;
    Error SetProperty(const std::string& name, std::unique_ptr<PropertyValue> value) override;
    Error RegisterPropertyWatcher(const std::string& name, PropertyWatcher* watcher) override;
    Error RemovePropertyWatcher(const std::string& name, PropertyWatcher* watcher) override;

private:
    struct Entry {
        std::vector<PropertyWatcher*> watchers;
        std::unique_ptr<PropertyValue> value;
    };
    Mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace music
