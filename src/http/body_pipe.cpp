/*
 * Implements a bounded queue of byte chunks between one producer and one consumer, guarded by one
 * mutex and one condition variable. push always queues the chunk and reports when the byte total
 * has reached the limit; the producer then parks a resume callback. read blocks until there is
 * data, a finish or a failure, and copies from the front chunk. Once the total drops below the
 * limit, read fires the parked callback outside the lock. close discards everything and turns
 * later pushes into no-ops.
 */
#include "http/body_pipe.h"

#include <cstring>

namespace mes::http {

bool BodyPipe::push(const char* data, size_t size) {
    std::lock_guard lock(mutex_);
    // After close, data is dropped and true is returned, so the producer keeps consuming the
    // connection instead of parking.
    if (closed_) return true;
    if (size) {
        chunks_.emplace_back(data, size);
        queued_ += size;
    }
    changed_.notify_all();
    // The limit is soft: the chunk is queued regardless, so queued_ can exceed maxQueued_ by one
    // push.
    return queued_ < maxQueued_;
}

void BodyPipe::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void BodyPipe::fail(const std::string& error) {
    std::lock_guard lock(mutex_);
    // A failure reported after finish is ignored, so a finished body stays complete.
    if (!finished_) error_ = error;
    changed_.notify_all();
}

void BodyPipe::waitForRoom(std::function<void()> resume) {
    std::function<void()> now;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        // Room may have appeared since push returned false. The callback then runs at once,
        // because no later read would fire it.
        if (queued_ < maxQueued_) now = std::move(resume);
        else resume_ = std::move(resume);
    }
    if (now) now();
}

Result<size_t> BodyPipe::read(char* buf, size_t cap) {
    std::function<void()> resume;
    size_t n = 0;
    {
        std::unique_lock lock(mutex_);
        // Queued data is delivered before finish or an error is reported.
        changed_.wait(lock, [&] { return !chunks_.empty() || finished_ || error_; });
        if (chunks_.empty()) {
            if (error_) return Error(*error_);
            // Zero bytes signals the end of the body.
            return size_t{0};
        }
        std::string& front = chunks_.front();
        n = std::min(cap, front.size() - offset_);
        std::memcpy(buf, front.data() + offset_, n);
        offset_ += n;
        queued_ -= n;
        if (offset_ == front.size()) {
            chunks_.pop_front();
            offset_ = 0;
        }
        if (resume_ && queued_ < maxQueued_) {
            resume = std::move(resume_);
            resume_ = nullptr;
        }
    }
    // Called outside the lock because the callback may push, and push locks the same non-recursive
    // mutex.
    if (resume) resume();
    return n;
}

void BodyPipe::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    resume_ = nullptr;
    chunks_.clear();
    queued_ = 0;
}

bool BodyPipe::complete() const {
    std::lock_guard lock(mutex_);
    return finished_ && !error_;
}

}  // namespace mes::http
