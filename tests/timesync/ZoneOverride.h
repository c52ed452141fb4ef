// Sets TZ for one test and puts the previous value back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Keeps a copy of TZ from construction, which the destructor restores, or unsets TZ if there was
// none; tzset makes the C library notice each change.
class ZoneOverride {
public:
    ZoneOverride() {
        const char* tz = std::getenv("TZ");
        // Copied, since setenv may invalidate getenv's pointer.
        if (tz) saved_ = tz;
    }
    ~ZoneOverride() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneOverride(const ZoneOverride&) = delete;
    ZoneOverride& operator=(const ZoneOverride&) = delete;

    void use(const std::string& tz) const {
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};
