#pragma once
// A process-wide client that a start-up task publishes once while request
// threads may already be reading it. Readers get a shared_ptr that keeps the
// object alive for the length of their request, or nullptr while nothing has
// been published yet; they must answer an error then, never dereference it.
#include <atomic>
#include <memory>

namespace mes {

template <class T>
class Published {
public:
    void publish(std::shared_ptr<T> value) { value_.store(std::move(value), std::memory_order_release); }
    std::shared_ptr<T> get() const { return value_.load(std::memory_order_acquire); }

private:
    std::atomic<std::shared_ptr<T>> value_;
};

}  // namespace mes
