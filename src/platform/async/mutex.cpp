/*
 * Implements both mutexes over one core: a flag under a short-held std::mutex says whether the
 * lock is taken, and waiters re-check it after every wake-up. In fair mode a queue of tickets also
 * decides whose turn it is. The guard returns the lock through the core's unlock, which wakes the
 * waiters.
 */
#include "platform/async/mutex.h"

#include <algorithm>
#include <exception>

namespace platform::async {

AsyncMutexGuard& AsyncMutexGuard::operator=(AsyncMutexGuard&& other) noexcept {
    if (this != &other) {
        unlock();
        core_ = std::exchange(other.core_, nullptr);
    }
    return *this;
}

void AsyncMutexGuard::unlock() {
    // Clearing the pointer first makes a second unlock, or the destructor after it, do nothing.
    if (auto* core = std::exchange(core_, nullptr)) core->unlock();
}

namespace detail {

Awaitable<AsyncMutexGuard> MutexCore::lock() {
    co_await throw_if_cancelled();
    std::unique_lock lock(mutex_);
    if (!fifo_) {
        for (;;) {
            if (!locked_) {
                locked_ = true;
                co_return AsyncMutexGuard(this);
            }
            co_await waiters_.wait(lock);
            co_await throw_if_cancelled();
            // The wait came back with the mutex released, so it is taken again before the flag is
            // read.
            lock = std::unique_lock(mutex_);
        }
    }
    // A free lock is not enough: after an unlock, queued tickets may not have resumed yet, and a
    // newcomer must not overtake them.
    if (!locked_ && tickets_.empty()) {
        locked_ = true;
        co_return AsyncMutexGuard(this);
    }
    const auto ticket = next_ticket_++;
    tickets_.push_back(ticket);
    std::exception_ptr failure;
    try {
        for (;;) {
            co_await waiters_.wait(lock);
            co_await throw_if_cancelled();
            lock = std::unique_lock(mutex_);
            // With tickets 4 and 5 queued, 5 may wake first; it sees 4 in front and waits again.
            if (!locked_ && tickets_.front() == ticket) {
                tickets_.pop_front();
                locked_ = true;
                co_return AsyncMutexGuard(this);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancelled: leave the queue, and let the next in line look again in case it is its turn now.
    if (!lock.owns_lock()) lock = std::unique_lock(mutex_);
    // Searched by value, since a cancelled ticket may sit anywhere in the queue; left behind, it
    // would block all later ones.
    tickets_.erase(std::find(tickets_.begin(), tickets_.end(), ticket));
    waiters_.notify_all();
    lock.unlock();
    std::rethrow_exception(failure);
}

std::expected<AsyncMutexGuard, TryLockError> MutexCore::try_lock() {
    std::lock_guard lock(mutex_);
    if (locked_ || (fifo_ && !tickets_.empty())) return std::unexpected(TryLockError{});
    locked_ = true;
    return AsyncMutexGuard(this);
}

bool MutexCore::is_locked() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

void MutexCore::unlock() {
    std::lock_guard lock(mutex_);
    locked_ = false;
    // Wakes all, because the front ticket's waiter need not be first in the wait list.
    waiters_.notify_all();
}

}  // namespace detail
}  // namespace platform::async
