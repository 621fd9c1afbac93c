#pragma once

// The waiting list behind every channel, signal and mutex of this layer.
//
// A primitive keeps its state under a std::mutex (held only for a few instructions, never across a
// suspension). A coroutine that finds nothing to do queues itself here while still holding that mutex and
// suspends; the mutex is released once it is queued, so a wake-up between its check and its suspension is
// never lost. A wake-up only means "look again": the woken coroutine re-checks the state on its own
// executor, so a coroutine cancelled in the meantime never consumes anything.
//
// Wake-ups are deferred to the waiter's own executor: they work from any thread, coroutine or not, and never
// run user code under the state mutex. Woken from a pool thread, the waiter is queued as a continuation of
// the waking handler and runs right after it on the same thread, instead of waking another thread for it. Cancelling a
// waiting coroutine (its cancellation slot) removes it from the list and resumes it with `operation_aborted`.

#include <deque>
#include <memory>
#include <mutex>

#include <boost/system/error_code.hpp>

#include "platform/async/executor.h"

namespace platform::async::detail {

class WaitQueue {
public:
    explicit WaitQueue(std::mutex& mutex) : mutex_(mutex) {}
    WaitQueue(const WaitQueue&) = delete;
    WaitQueue& operator=(const WaitQueue&) = delete;
    ~WaitQueue();

    // Suspends until notified. `lock` must hold the state mutex; on return the mutex is unlocked and `lock` holds
    // none (also when the coroutine is cancelled, which throws boost::system::system_error with
    // operation_aborted).
    Awaitable<void> wait(std::unique_lock<std::mutex>& lock);

    // Both require the state mutex to be held.
    void notify_one();
    void notify_all();
    [[nodiscard]] bool empty() const { return entries_.empty(); }

    struct Entry;

private:
    std::mutex& mutex_;
    std::deque<std::shared_ptr<Entry>> entries_;
};

// Throws operation_aborted when the calling coroutine has been cancelled. Every primitive calls it before it
// consumes or changes anything, so a race's losing branch leaves no trace.
Awaitable<void> throw_if_cancelled();

}  // namespace platform::async::detail
