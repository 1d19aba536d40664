#pragma once
// Hands a request body from the connection's I/O thread to the handler's
// worker thread as it arrives, holding at most a fixed number of bytes in
// between. Thread-safe between one producer and one consumer.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "storage/byte_source.h"

namespace mes::http {

class BodyPipe : public storage::ByteSource {
public:
    explicit BodyPipe(size_t maxQueuedBytes) : maxQueued_(maxQueuedBytes) {}

    // Producer side. push() returns false when the pipe is full: the producer
    // stops reading and calls waitForRoom() with a callback that resumes it.
    bool push(const char* data, size_t size);
    void finish();                        // the body ended as it should
    void fail(const std::string& error);  // the body broke off
    void waitForRoom(std::function<void()> resume);

    // Consumer side.
    Result<size_t> read(char* buf, size_t cap) override;
    // The consumer is done; nothing more will be read and the producer is not resumed.
    void close();
    // True when the producer delivered the whole body.
    bool complete() const;

private:
    const size_t maxQueued_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;
    size_t offset_ = 0;  // read position within chunks_.front()
    size_t queued_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    std::optional<std::string> error_;
    std::function<void()> resume_;
};

}  // namespace mes::http
