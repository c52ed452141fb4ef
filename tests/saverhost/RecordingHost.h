// A host whose hooks write what they were called with into a log, over the scripted backend.
#pragma once

#include <string>
#include <vector>

#include "TestDisplays.h"
#include "platform/display/scripted/ScriptedDisplayBackend.h"
#include "screensaver/host/ScreenSaverHost.h"

namespace saverhost_test {

class RecordingHost : public screensaver::ScreenSaverHost {
public:
    explicit RecordingHost(platform::ScriptedDisplayBackend& backend) : backend_(backend) {}

    std::vector<std::string> log;
    // Applied by onLoadSettings, as the application reads its stored settings there.
    screensaver::DisplaySettings storedSettings;

    int onConfigure(uint64_t parent, bool hasParent) override {
        log.push_back("configure " + (hasParent ? std::to_string(parent) : std::string("none")));
        return 0;
    }
    void onLoadSettings() override {
        log.push_back("loadSettings");
        displaySettings() = storedSettings;
    }
    void onUnitCreated(int index) override {
        log.push_back("unitCreated " + std::to_string(index) + " surfaces " +
                      std::to_string(backend_.surfaces().size()));
    }
    void onUnitSelected(int index) override { log.push_back("selected " + std::to_string(index)); }
    bool onCheckDevice(const screensaver::DeviceCandidate& candidate) override {
        log.push_back("checkDevice " + std::to_string(candidate.display));
        return true;
    }
    int onDeviceCreated() override { return record("deviceCreated"); }
    int onDeviceReady() override { return record("deviceReady"); }
    int onFrame() override {
        log.push_back("frame");
        return 0;
    }
    int onDrawUnit() override { return record("draw"); }
    int onDeviceLost() override { return record("deviceLost"); }
    int onDeviceDestroyed() override { return record("deviceDestroyed"); }

private:
    int record(const char* what) {
        // Each device hook runs with its unit's surface current.
        log.push_back(std::string(what) + (backend_.current() >= 0 ? " on " + std::to_string(backend_.current()) : ""));
        return 0;
    }
    platform::ScriptedDisplayBackend& backend_;
};

}  // namespace saverhost_test
