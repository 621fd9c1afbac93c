#pragma once

// One-shot channel: carries at most one value from one sender to one receiver.
//
//     auto [tx, rx] = oneshot<Reply>();
//     tx.send(reply);                        // fails (value back) only when the receiver is gone
//     auto reply = co_await rx.recv();       // std::expected<Reply, OneshotRecvError>
//
// The receiver's wait completes when the sender sends or is dropped without sending (then with
// OneshotRecvError, "channel closed"). A sender can wait for its receiver to go (`closed()`), so work
// nobody waits for can stop. Both ends may be used from any thread; `send` may be called from threads that
// are not coroutines. For a signal without a value use `oneshot<std::monostate>()`.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/async/detail/wait_queue.h"
#include "platform/async/errors.h"
#include "platform/async/executor.h"

namespace platform::async {

template <class T>
class OneshotReceiver;

namespace detail {
template <class T>
struct OneshotState {
    OneshotState() : receiver_waiters(mutex), sender_waiters(mutex) {}
    std::mutex mutex;
    std::optional<T> value;
    bool sender_alive = true;
    bool receiver_alive = true;
    WaitQueue receiver_waiters;
    WaitQueue sender_waiters;
};
}  // namespace detail

template <class T>
class OneshotSender {
public:
    OneshotSender(OneshotSender&& other) noexcept = default;
    OneshotSender& operator=(OneshotSender&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneshotSender() { drop(); }

    // Hands the value over and spends the sender. Fails, giving the value back, when the receiver is gone or
    // the sender was spent already.
    std::expected<void, SendError<T>> send(T value) {
        if (!state_) return std::unexpected(SendError<T>{std::move(value)});
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        state->sender_alive = false;
        if (!state->receiver_alive) return std::unexpected(SendError<T>{std::move(value)});
        state->value.emplace(std::move(value));
        state->receiver_waiters.notify_all();
        return {};
    }

    // True once the receiver is gone (or this sender is spent).
    [[nodiscard]] bool is_closed() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_alive;
    }

    // Completes when the receiver is gone.
    Awaitable<void> closed() {
        auto state = state_;
        if (!state) co_return;
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state->mutex);
            if (!state->receiver_alive) co_return;
            co_await state->sender_waiters.wait(lock);
        }
    }

private:
    template <class U>
    friend std::pair<OneshotSender<U>, OneshotReceiver<U>> oneshot();

    explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

    void drop() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        state->sender_alive = false;
        state->receiver_waiters.notify_all();
    }

    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
public:
    OneshotReceiver(OneshotReceiver&& other) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneshotReceiver() { drop(); }

    // The value, or OneshotRecvError when the sender was dropped without sending or the value was taken.
    Awaitable<std::expected<T, OneshotRecvError>> recv() {
        auto state = state_;
        if (!state) co_return std::unexpected(OneshotRecvError{});
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state->mutex);
            if (state->value) {
                T value = std::move(*state->value);
                state->value.reset();
                co_return value;
            }
            if (!state->sender_alive) co_return std::unexpected(OneshotRecvError{});
            co_await state->receiver_waiters.wait(lock);
        }
    }

    // The value if it was sent; std::nullopt while the sender may still send; an error once it cannot.
    std::expected<std::optional<T>, OneshotRecvError> try_recv() {
        if (!state_) return std::unexpected(OneshotRecvError{});
        std::lock_guard lock(state_->mutex);
        if (state_->value) {
            std::optional<T> value = std::move(state_->value);
            state_->value.reset();
            return value;
        }
        if (!state_->sender_alive) return std::unexpected(OneshotRecvError{});
        return std::optional<T>{};
    }

    // Refuses the value: the sender's `send` fails from now on and its `closed()` completes.
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->sender_waiters.notify_all();
    }

private:
    template <class U>
    friend std::pair<OneshotSender<U>, OneshotReceiver<U>> oneshot();

    explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

    void drop() {
        if (!state_) return;
        auto state = std::move(state_);
        std::optional<T> unread;  // destroyed after the lock is released
        std::lock_guard lock(state->mutex);
        state->receiver_alive = false;
        unread = std::move(state->value);
        state->value.reset();
        state->sender_waiters.notify_all();
    }

    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto state = std::make_shared<detail::OneshotState<T>>();
    return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace platform::async
