// A worker thread that loads, pads and tiles the show's next picture while frames go on.
//
// The thread starts with the object and waits for work. request() hands it one job (a
// newer request replaces one not yet started); poll() answers, without blocking, whether
// the job of that ticket is still running, failed, or done (and then hands over its
// tiles). Destruction lets a running job finish and joins the thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screensaver/loaders/Picture.h"
#include "screensaver/loaders/TilePicture.h"

namespace screensaver {

class PicturePreparer {
public:
    using Loader = std::function<PictureResult()>;
    enum class State { Idle, Running, Failed, Done };

    PicturePreparer();
    ~PicturePreparer();
    PicturePreparer(const PicturePreparer&) = delete;
    PicturePreparer& operator=(const PicturePreparer&) = delete;

    void request(uint64_t ticket, Loader load, float aspect);
    // Done moves the tiles into `result`, Failed says why in `problem`; a ticket that was
    // never requested (or was replaced) answers Idle.
    State poll(uint64_t ticket, TiledPicture& result, std::string& problem);
    // As poll, after the job of that ticket has ended.
    State wait(uint64_t ticket, TiledPicture& result, std::string& problem);
    // Hands back a spent texel buffer: the worker reuses it for the next picture, and a big
    // buffer is never freed (pages returned) on the caller's thread.
    void recycle(std::vector<uint32_t> texels);

private:
    void work();
    // poll's answer, with lock_ held.
    State answer(uint64_t ticket, TiledPicture& result, std::string& problem);

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable jobEnded_;
    bool stopping_ = false;
    // The job waiting to start.
    std::optional<uint64_t> queuedTicket_;  // lock_ guards this and every field below
    Loader queuedLoad_;
    float queuedAspect_ = 1;
    // The last job started and its result.
    uint64_t currentTicket_ = 0;
    State currentState_ = State::Idle;
    TiledPicture currentResult_;
    std::string currentProblem_;
    std::vector<uint32_t> spare_;
    std::vector<std::vector<uint32_t>> discard_;  // buffers for the worker to free
    std::thread thread_;
};

}  // namespace screensaver
