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

}  // namespace

struct X11PixelImage::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;

    ~State() {
        if (shared) {
            XShmDetach(display, &shm);
            XSync(display, False);
            shmdt(shm.shmaddr);
            image->data = nullptr;
        }
        if (image) XDestroyImage(image);  // frees a plain image's data too
        if (gc) XFreeGC(display, gc);
    }

    // Shared memory, marked for removal at once so that no segment outlives the process. A
    // server elsewhere may offer the extension yet refuse the attach, as an X error that would
    // end the saver: only a local server is asked.
    bool makeShared(const XWindowAttributes& attributes, int width, int height) {
        if (!serverIsLocal() || !XShmQueryExtension(display)) return false;
        image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image) return false;
        shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height),
                           IPC_CREAT | 0600);
        if (shm.shmid < 0) return dropImage();
        shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (shm.shmaddr == reinterpret_cast<char*>(-1)) return dropImage();
        image->data = shm.shmaddr;
        shm.readOnly = False;
        if (!XShmAttach(display, &shm)) {
            shmdt(shm.shmaddr);
            return dropImage();
        }
        XSync(display, False);
        shared = true;
        return true;
    }

    bool serverIsLocal() const {
        const char* name = DisplayString(display);
        return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    }

    bool makePlain(const XWindowAttributes& attributes, int width, int height) {
        image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (!image) return false;
        image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), height));
        if (!image->data) return dropImage();
        return true;
    }

    bool dropImage() {
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        return false;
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
    if (state->image->bits_per_pixel != 32) return nullptr;
    state->gc = XCreateGC(display, window, 0, nullptr);
    return std::unique_ptr<X11PixelImage>(new X11PixelImage(std::move(state)));
}

X11PixelImage::X11PixelImage(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11PixelImage::~X11PixelImage() = default;

render::PixelTarget X11PixelImage::target() const {
    const XImage* image = state_->image;
    return {reinterpret_cast<uint32_t*>(image->data), image->width, image->height, image->bytes_per_line};
}

void X11PixelImage::put() {
    const auto width = static_cast<unsigned>(state_->image->width);
    const auto height = static_cast<unsigned>(state_->image->height);
    if (state_->shared)
        XShmPutImage(state_->display, state_->window, state_->gc, state_->image, 0, 0, 0, 0, width, height, False);
    else
        XPutImage(state_->display, state_->window, state_->gc, state_->image, 0, 0, 0, 0, width, height);
    XSync(state_->display, False);
}

}  // namespace platform
