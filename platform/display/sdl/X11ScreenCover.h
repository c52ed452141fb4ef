// A window of ours that covers a whole X screen other than the one SDL draws on.
//
// SDL opens one X screen (the display name's) and makes every window there, whichever of its
// displays was asked for; the displays of the other screens (":0.1" beside ":0.0") it lists but
// cannot reach. There the saver makes its own window: override-redirect, as a screen saver's
// windows are, so no window manager moves it, the screen's size, black until drawn into. It
// is drawn through X11ForeignWindow like any window of others, and reports the input that
// ends a saver: keys, mouse buttons and moves.
//
// screenOfDisplay numbers SDL's displays the way SDL finds them: the default screen's primary
// output first, then every screen in turn with its connected outputs that show a picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/DisplayBackend.h"

namespace platform {

// The X screen of SDL's display, or -1 when it is on SDL's own screen (or not under X11).
int otherScreenOfDisplay(int display);

class X11ScreenCover {
public:
    // Made unmapped; nullptr with error set when the screen cannot be had.
    static std::unique_ptr<X11ScreenCover> create(int screen, const std::string& title, std::string& error);
    ~X11ScreenCover();
    X11ScreenCover(const X11ScreenCover&) = delete;
    X11ScreenCover& operator=(const X11ScreenCover&) = delete;

    uint64_t window() const;
    void show();  // maps it, the first time
    // The next key, button or move on the window; false when there is none.
    bool poll(InputEvent& event);

    struct State;

private:
    explicit X11ScreenCover(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
