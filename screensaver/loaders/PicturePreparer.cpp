/*
 * Runs one load-and-tile job at a time on its own thread, passing everything through fields
 * guarded by lock_. request() fills the queued slot; work() moves it to the current slot, runs it
 * unlocked and stores the outcome there; poll() or wait() collects it by ticket. Starting the next
 * job drops a result nobody collected. Texel buffers travel the other way, through recycle().
 */
#include "screensaver/loaders/PicturePreparer.h"

namespace screensaver {

// thread_ is the last field declared, so the lock and the flags exist before work() first touches
// them.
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

PicturePreparer::State PicturePreparer::poll(uint64_t ticket, TiledPicture& result, std::string& problem) {
    std::lock_guard guard(lock_);
    return answer(ticket, result, problem);
}

PicturePreparer::State PicturePreparer::wait(uint64_t ticket, TiledPicture& result, std::string& problem) {
    std::unique_lock guard(lock_);
    // A queued ticket waits through the end of the job before it: with 6 running and 7 queued,
    // wait(7) wakes when 6 ends, finds 7 unfinished and sleeps again.
    jobEnded_.wait(guard, [&] {
        return queuedTicket_ != ticket && (currentTicket_ != ticket || currentState_ != State::Running);
    });
    return answer(ticket, result, problem);
}

PicturePreparer::State PicturePreparer::answer(uint64_t ticket, TiledPicture& result, std::string& problem) {
    if (queuedTicket_ == ticket) return State::Running;
    if (currentTicket_ != ticket) return State::Idle;
    // Tiles are handed over once: the next call with this ticket answers Idle, while a failure
    // keeps answering Failed.
    if (currentState_ == State::Done) {
        result = std::move(currentResult_);
        currentResult_ = {};
        currentState_ = State::Idle;
        return State::Done;
    }
    if (currentState_ == State::Failed) problem = currentProblem_;
    return currentState_;
}

void PicturePreparer::recycle(std::vector<uint32_t> texels) {
    std::lock_guard guard(lock_);
    // The larger of the two buffers stays as the spare.
    if (texels.capacity() > spare_.capacity()) std::swap(spare_, texels);
    // The other buffer must not be freed here, on the caller's thread: the worker frees it.
    if (texels.capacity() > 0) discard_.push_back(std::move(texels));
    wake_.notify_one();
}

void PicturePreparer::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || queuedTicket_.has_value() || !discard_.empty(); });
        if (stopping_) return;
        if (!discard_.empty()) {
            std::vector<std::vector<uint32_t>> spent;
            spent.swap(discard_);
            guard.unlock();
            spent.clear();
            guard.lock();
            // The lock was released meanwhile, so stopping_ and the queue must be looked at again.
            continue;
        }
        const uint64_t ticket = *queuedTicket_;
        Loader load = std::move(queuedLoad_);
        const float aspect = queuedAspect_;
        std::vector<uint32_t> storage;
        storage.swap(spare_);
        queuedTicket_.reset();
        currentTicket_ = ticket;
        currentState_ = State::Running;
        currentResult_ = {};
        guard.unlock();

        PictureResult picture = load();
        TiledPicture tiled;
        if (picture) {
            tiled = tilePicture(*picture, aspect, std::move(storage));
            if (tiled.texels.empty()) picture.problem = "is too large once padded to the screen's shape";
        }

        guard.lock();
        if (currentTicket_ != ticket) continue;
        // Having no texels covers both failures, the load's and the tiling's.
        currentState_ = tiled.texels.empty() ? State::Failed : State::Done;
        currentResult_ = std::move(tiled);
        currentProblem_ = std::move(picture.problem);
        jobEnded_.notify_all();
    }
}

}  // namespace screensaver
