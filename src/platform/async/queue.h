#pragma once

// Multi-producer, single-consumer first-in-first-out queues.
//
//     auto [tx, rx] = bounded_queue<Message>(100);
//     co_await tx.send(message);             // waits for room; std::expected<void, SendError<Message>>
//     auto [utx, urx] = unbounded_queue<Message>();
//     utx.send(message);                     // never waits; std::expected<void, QueueSendError<Message>>
//     auto next = co_await rx.recv();        // std::expected<Message, QueueRecvError>
//
// - Items come out in the order their sends completed, across all senders.
// - The queue closes for the receiver when every sender is gone: items still queued are taken first, then
//   every receive fails at once with QueueRecvError ("receiving on a closed channel").
// - When the receiver is gone (or called `close()`), sends fail and hand the item back: SendError
//   ("channel closed") on a bounded queue, QueueSendError ("sending on a closed channel") on an unbounded
//   one. Senders blocked waiting for room wake with that error, and `closed()` completes for every sender.
// - Senders are copyable; every copy counts as a sender. Both ends may be used from any thread; the
//   non-waiting operations (`try_send`, unbounded `send`, `try_recv`) suit threads that are not coroutines.

#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/async/detail/wait_queue.h"
#include "platform/async/errors.h"
#include "platform/async/executor.h"

namespace platform::async {

namespace detail {
template <class T>
struct QueueState {
    explicit QueueState(std::optional<std::size_t> capacity)
        : capacity(capacity), receiver_waiters(mutex), sender_waiters(mutex) {}

    std::mutex mutex;
    const std::optional<std::size_t> capacity;  // none: unbounded
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiver_open = true;
    WaitQueue receiver_waiters;  // the receiver waiting for an item or the close
    WaitQueue sender_waiters;    // senders waiting for room, and `closed()` waiters

    [[nodiscard]] bool has_room() const { return !capacity || items.size() < *capacity; }

    void add_sender() {
        std::lock_guard lock(mutex);
        ++senders;
    }
    static void release_sender(std::shared_ptr<QueueState>& slot) {
        if (!slot) return;
        auto state = std::move(slot);
        std::lock_guard lock(state->mutex);
        if (--state->senders == 0) state->receiver_waiters.notify_all();
    }
    // Holds the mutex. Takes the front item; wakes senders waiting for room.
    T pop() {
        T item = std::move(items.front());
        items.pop_front();
        if (capacity) sender_waiters.notify_all();
        return item;
    }
    // `self` keeps the state alive while the coroutine waits.
    Awaitable<void> wait_closed([[maybe_unused]] std::shared_ptr<QueueState> self) {
        for (;;) {
            co_await throw_if_cancelled();
            std::unique_lock lock(mutex);
            if (!receiver_open) co_return;
            co_await sender_waiters.wait(lock);
        }
    }
};
}  // namespace detail

template <class T>
class QueueReceiver;
template <class T>
class QueueSender;
template <class T>
class UnboundedSender;

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> bounded_queue(std::size_t capacity);
template <class T>
std::pair<UnboundedSender<T>, QueueReceiver<T>> unbounded_queue();

// Sending end of a bounded queue.
template <class T>
class QueueSender {
public:
    QueueSender(const QueueSender& other) : state_(other.state_) { state_->add_sender(); }
    QueueSender(QueueSender&&) noexcept = default;
    QueueSender& operator=(QueueSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~QueueSender() { detail::QueueState<T>::release_sender(state_); }

    // Queues the item, waiting while the queue is full. Fails, handing the item back, when the receiver is
    // gone. Cancelling the wait queues nothing.
    Awaitable<std::expected<void, SendError<T>>> send(T item) {
        auto state = state_;
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state->mutex);
            if (!state->receiver_open) co_return std::unexpected(SendError<T>{std::move(item)});
            if (state->has_room()) {
                state->items.push_back(std::move(item));
                state->receiver_waiters.notify_all();
                co_return std::expected<void, SendError<T>>{};
            }
            co_await state->sender_waiters.wait(lock);
        }
    }

    // Queues the item if there is room now; never waits.
    std::expected<void, TrySendError<T>> try_send(T item) {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_open) {
            return std::unexpected(TrySendError<T>{TrySendError<T>::Kind::Closed, std::move(item)});
        }
        if (!state_->has_room()) {
            return std::unexpected(TrySendError<T>{TrySendError<T>::Kind::Full, std::move(item)});
        }
        state_->items.push_back(std::move(item));
        state_->receiver_waiters.notify_all();
        return {};
    }

    [[nodiscard]] bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_open;
    }
    // Completes when the receiver is gone or closed.
    Awaitable<void> closed() { return state_->wait_closed(state_); }

private:
    friend std::pair<QueueSender<T>, QueueReceiver<T>> bounded_queue<T>(std::size_t);
    explicit QueueSender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {
        state_->add_sender();
    }
    std::shared_ptr<detail::QueueState<T>> state_;
};

// Sending end of an unbounded queue.
template <class T>
class UnboundedSender {
public:
    UnboundedSender(const UnboundedSender& other) : state_(other.state_) { state_->add_sender(); }
    UnboundedSender(UnboundedSender&&) noexcept = default;
    UnboundedSender& operator=(UnboundedSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~UnboundedSender() { detail::QueueState<T>::release_sender(state_); }

    // Queues the item; never waits. Fails, handing the item back, when the receiver is gone.
    std::expected<void, QueueSendError<T>> send(T item) const {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_open) return std::unexpected(QueueSendError<T>{std::move(item)});
        state_->items.push_back(std::move(item));
        state_->receiver_waiters.notify_all();
        return {};
    }

    [[nodiscard]] bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_open;
    }
    // Completes when the receiver is gone or closed.
    Awaitable<void> closed() { return state_->wait_closed(state_); }

private:
    friend std::pair<UnboundedSender<T>, QueueReceiver<T>> unbounded_queue<T>();
    explicit UnboundedSender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {
        state_->add_sender();
    }
    std::shared_ptr<detail::QueueState<T>> state_;
};

// Receiving end of either queue.
template <class T>
class QueueReceiver {
public:
    QueueReceiver(QueueReceiver&&) noexcept = default;
    QueueReceiver& operator=(QueueReceiver&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~QueueReceiver() { drop(); }

    // The oldest item, waiting while the queue is empty; QueueRecvError once it is empty and every sender is
    // gone. Cancelling the wait takes nothing.
    Awaitable<std::expected<T, QueueRecvError>> recv() {
        auto state = state_;
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state->mutex);
            if (!state->items.empty()) co_return state->pop();
            if (state->senders == 0 || !state->receiver_open) co_return std::unexpected(QueueRecvError{});
            co_await state->receiver_waiters.wait(lock);
        }
    }

    // The oldest item if there is one; never waits.
    std::expected<T, QueueTryRecvError> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.empty()) return state_->pop();
        if (state_->senders == 0 || !state_->receiver_open) {
            return std::unexpected(QueueTryRecvError{QueueTryRecvError::Kind::Disconnected});
        }
        return std::unexpected(QueueTryRecvError{QueueTryRecvError::Kind::Empty});
    }

    // Stops accepting items: sends fail from now on, items already queued can still be received.
    void close() {
        std::lock_guard lock(state_->mutex);
        state_->receiver_open = false;
        state_->sender_waiters.notify_all();
    }

    [[nodiscard]] std::size_t len() const {
        std::lock_guard lock(state_->mutex);
        return state_->items.size();
    }

private:
    friend std::pair<QueueSender<T>, QueueReceiver<T>> bounded_queue<T>(std::size_t);
    friend std::pair<UnboundedSender<T>, QueueReceiver<T>> unbounded_queue<T>();
    explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}

    void drop() {
        if (!state_) return;
        auto state = std::move(state_);
        std::deque<T> unread;  // destroyed after the lock is released
        std::lock_guard lock(state->mutex);
        state->receiver_open = false;
        unread.swap(state->items);
        state->sender_waiters.notify_all();
    }

    std::shared_ptr<detail::QueueState<T>> state_;
};

// A queue holding at most `capacity` items (at least 1); a sender waits for room.
template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> bounded_queue(std::size_t capacity) {
    auto state = std::make_shared<detail::QueueState<T>>(capacity == 0 ? 1 : capacity);
    return {QueueSender<T>(state), QueueReceiver<T>(state)};
}

// A queue without bound; sending never waits.
template <class T>
std::pair<UnboundedSender<T>, QueueReceiver<T>> unbounded_queue() {
    auto state = std::make_shared<detail::QueueState<T>>(std::nullopt);
    return {UnboundedSender<T>(state), QueueReceiver<T>(state)};
}

}  // namespace platform::async
