#include "platform/display/sdl/X11PixelImage.h"

// Xlib's macros (None, Status, Bool) clash with ordinary names: kept to this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool holdsPlainRgb(const XWindowAttributes& attributes) {
    const Visual* visual = attributes.visual;
    // A 32-bit deep visual would take each pixel's top byte as its opacity.
    return visual != nullptr && visual->c_class == TrueColor && attributes.depth == 24 &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

// One image in shared memory, and whether the server may still be reading it.
struct SharedBuffer {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool attached = false;
    bool pending = false;
};

struct CompletionOf {
    int type;
    ShmSeg segment;
};

Bool isCompletionOf(Display*, XEvent* event, XPointer argument) {
    const auto* wanted = reinterpret_cast<const CompletionOf*>(argument);
    return event->type == wanted->type &&
           reinterpret_cast<const XShmCompletionEvent*>(event)->shmseg == wanted->segment;
}

}  // namespace

// Through shared memory there are two images: while the server copies one onto the window,
// the next frame is drawn into the other.
struct X11PixelImage::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* plain = nullptr;  // without shared memory
    SharedBuffer buffers[2];
    int current = 0;
    int completionType = 0;
    bool shared = false;

    ~State() {
        for (SharedBuffer& buffer : buffers) dropShared(buffer);
        if (plain) XDestroyImage(plain);  // frees its data too
        if (gc) XFreeGC(display, gc);
    }

    XImage* image() const { return shared ? buffers[current].image : plain; }

    void dropShared(SharedBuffer& buffer) {
        if (buffer.attached) {
            XShmDetach(display, &buffer.shm);
            XSync(display, False);
        }
        if (buffer.shm.shmaddr && buffer.shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(buffer.shm.shmaddr);
        if (buffer.image) {
            buffer.image->data = nullptr;
            XDestroyImage(buffer.image);
        }
        buffer = SharedBuffer{};
    }

    // Shared memory, marked for removal at once so that no segment outlives the process.
    bool makeBuffer(SharedBuffer& buffer, const XWindowAttributes& attributes, int width, int height) {
        buffer.image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                       nullptr, &buffer.shm, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height));
        if (!buffer.image) return false;
        buffer.shm.shmid = shmget(IPC_PRIVATE,
                                  static_cast<size_t>(buffer.image->bytes_per_line) * static_cast<size_t>(height),
                                  IPC_CREAT | 0600);
        if (buffer.shm.shmid < 0) return false;
        buffer.shm.shmaddr = static_cast<char*>(shmat(buffer.shm.shmid, nullptr, 0));
        shmctl(buffer.shm.shmid, IPC_RMID, nullptr);
        if (buffer.shm.shmaddr == reinterpret_cast<char*>(-1)) return false;
        buffer.image->data = buffer.shm.shmaddr;
        buffer.shm.readOnly = False;
        buffer.attached = XShmAttach(display, &buffer.shm) != 0;
        return buffer.attached;
    }

    // A server elsewhere may offer the extension yet refuse the attach, as an X error that would
    // end the saver: only a local server is asked.
    bool makeShared(const XWindowAttributes& attributes, int width, int height) {
        if (!serverIsLocal() || !XShmQueryExtension(display)) return false;
        for (SharedBuffer& buffer : buffers)
            if (!makeBuffer(buffer, attributes, width, height)) {
                for (SharedBuffer& made : buffers) dropShared(made);
                return false;
            }
        XSync(display, False);
        completionType = XShmGetEventBase(display) + ShmCompletion;
        shared = true;
        return true;
    }

    bool serverIsLocal() const {
        const char* name = DisplayString(display);
        return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    }

    bool makePlain(const XWindowAttributes& attributes, int width, int height) {
        plain = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (!plain) return false;
        plain->data = static_cast<char*>(std::calloc(static_cast<size_t>(plain->bytes_per_line), height));
        if (plain->data) return true;
        XDestroyImage(plain);
        plain = nullptr;
        return false;
    }

    // Until the server has finished reading the buffer. Its copy was asked for a frame ago and is
    // mostly done; when no word of it has come, a round trip settles it (a put that failed, on a
    // window gone, sends none).
    void settle(SharedBuffer& buffer) {
        if (!buffer.pending) return;
        CompletionOf wanted{completionType, buffer.shm.shmseg};
        XEvent event;
        XEventsQueued(display, QueuedAfterReading);
        if (!XCheckIfEvent(display, &event, isCompletionOf, reinterpret_cast<XPointer>(&wanted))) {
            XSync(display, False);
            XCheckIfEvent(display, &event, isCompletionOf, reinterpret_cast<XPointer>(&wanted));
        }
        buffer.pending = false;
    }
};

std::unique_ptr<X11PixelImage> X11PixelImage::create(Display* display, XID window, int width, int height) {
    XWindowAttributes attributes{};
    if (width <= 0 || height <= 0 || !XGetWindowAttributes(display, window, &attributes) || !holdsPlainRgb(attributes))
        return nullptr;
    auto state = std::make_unique<State>();
    state->display = display;
    state->window = window;
    if (!state->makeShared(attributes, width, height) && !state->makePlain(attributes, width, height)) return nullptr;
    if (state->image()->bits_per_pixel != 32) return nullptr;
    state->gc = XCreateGC(display, window, 0, nullptr);
    return std::unique_ptr<X11PixelImage>(new X11PixelImage(std::move(state)));
}

X11PixelImage::X11PixelImage(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11PixelImage::~X11PixelImage() = default;

render::PixelTarget X11PixelImage::target() const {
    const XImage* image = state_->image();
    return {reinterpret_cast<uint32_t*>(image->data), image->width, image->height, image->bytes_per_line};
}

void X11PixelImage::put() {
    State& state = *state_;
    XImage* image = state.image();
    const auto width = static_cast<unsigned>(image->width);
    const auto height = static_cast<unsigned>(image->height);
    if (!state.shared) {
        XPutImage(state.display, state.window, state.gc, image, 0, 0, 0, 0, width, height);
        XSync(state.display, False);
        return;
    }
    XShmPutImage(state.display, state.window, state.gc, image, 0, 0, 0, 0, width, height, True);
    XFlush(state.display);
    state.buffers[state.current].pending = true;
    state.current ^= 1;
    state.settle(state.buffers[state.current]);
}

}  // namespace platform
