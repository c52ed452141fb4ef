#include "screensaver/loaders/PicturePreparer.h"

namespace screensaver {

PicturePreparer::PicturePreparer() : thread_([this] { work(); }) {}

PicturePreparer::~PicturePreparer() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        queuedTicket_.reset();
    }
    wake_.notify_one();
    thread_.join();
}

void PicturePreparer::request(uint64_t ticket, Loader load, float aspect) {
    {
        std::lock_guard guard(lock_);
        queuedTicket_ = ticket;
        queuedLoad_ = std::move(load);
        queuedAspect_ = aspect;
    }
    wake_.notify_one();
}

PicturePreparer::State PicturePreparer::poll(uint64_t ticket, TiledPicture& result) {
    std::lock_guard guard(lock_);
    if (queuedTicket_ == ticket) return State::Running;
    if (currentTicket_ != ticket) return State::Idle;
    if (currentState_ == State::Done) {
        result = std::move(currentResult_);
        currentResult_ = {};
        currentState_ = State::Idle;
        return State::Done;
    }
    return currentState_;
}

void PicturePreparer::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || queuedTicket_.has_value(); });
        if (stopping_) return;
        const uint64_t ticket = *queuedTicket_;
        Loader load = std::move(queuedLoad_);
        const float aspect = queuedAspect_;
        queuedTicket_.reset();
        currentTicket_ = ticket;
        currentState_ = State::Running;
        currentResult_ = {};
        guard.unlock();

        std::optional<Picture> picture = load();
        TiledPicture tiled;
        if (picture) tiled = tilePicture(*picture, aspect);

        guard.lock();
        if (currentTicket_ != ticket) continue;
        currentState_ = tiled.texels.empty() ? State::Failed : State::Done;
        currentResult_ = std::move(tiled);
    }
}

}  // namespace screensaver
