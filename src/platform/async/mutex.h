#pragma once

// Asynchronous mutexes: waiting for the lock suspends the coroutine, never the thread.
//
//     AsyncMutex mutex;
//     auto guard = co_await mutex.lock();    // released when `guard` goes
//     auto attempt = mutex.try_lock();       // std::expected<AsyncMutexGuard, TryLockError>;
//                                            // the error displays "operation would block"
//
// `AsyncMutex` hands a released lock to whichever waiter gets there first (a `try_lock` may take it ahead
// of queued waiters). `FairAsyncMutex` grants the lock strictly in the order `lock()` was called, and its
// `try_lock` fails while anyone is queued. Cancelling a waiting `lock()` leaves the mutex as it was.
// The mutex must outlive its guards.

#include <cstdint>
#include <deque>
#include <expected>
#include <mutex>

#include "platform/async/detail/wait_queue.h"
#include "platform/async/errors.h"
#include "platform/async/executor.h"

namespace platform::async {

namespace detail {
class MutexCore;
}

class AsyncMutexGuard {
public:
    AsyncMutexGuard() = default;
    AsyncMutexGuard(AsyncMutexGuard&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}
    AsyncMutexGuard& operator=(AsyncMutexGuard&& other) noexcept;
    AsyncMutexGuard(const AsyncMutexGuard&) = delete;
    AsyncMutexGuard& operator=(const AsyncMutexGuard&) = delete;
    ~AsyncMutexGuard() { unlock(); }

    // Releases the lock early.
    void unlock();
    [[nodiscard]] bool owns_lock() const { return core_ != nullptr; }

private:
    friend class detail::MutexCore;
    explicit AsyncMutexGuard(detail::MutexCore* core) : core_(core) {}
    detail::MutexCore* core_ = nullptr;
};

namespace detail {
class MutexCore {
public:
    explicit MutexCore(bool fifo) : fifo_(fifo), waiters_(mutex_) {}
    MutexCore(const MutexCore&) = delete;
    MutexCore& operator=(const MutexCore&) = delete;

    Awaitable<AsyncMutexGuard> lock();
    std::expected<AsyncMutexGuard, TryLockError> try_lock();
    [[nodiscard]] bool is_locked() const;
    void unlock();

private:
    const bool fifo_;
    mutable std::mutex mutex_;
    bool locked_ = false;
    std::uint64_t next_ticket_ = 0;
    std::deque<std::uint64_t> tickets_;  // queued lock() calls, oldest first (fair mode)
    WaitQueue waiters_;
};
}  // namespace detail

class AsyncMutex {
public:
    AsyncMutex() : core_(false) {}
    Awaitable<AsyncMutexGuard> lock() { return core_.lock(); }
    std::expected<AsyncMutexGuard, TryLockError> try_lock() { return core_.try_lock(); }
    [[nodiscard]] bool is_locked() const { return core_.is_locked(); }

private:
    detail::MutexCore core_;
};

class FairAsyncMutex {
public:
    FairAsyncMutex() : core_(true) {}
    Awaitable<AsyncMutexGuard> lock() { return core_.lock(); }
    std::expected<AsyncMutexGuard, TryLockError> try_lock() { return core_.try_lock(); }
    [[nodiscard]] bool is_locked() const { return core_.is_locked(); }

private:
    detail::MutexCore core_;
};

}  // namespace platform::async
