#pragma once

// Back-pressured broadcast channel: every active receiver gets every value sent after its activation, in send
// order, and nothing is ever dropped; the sender waits instead.
//
//     auto [tx, idle] = backpressured_broadcast<Message>(65535);
//     auto rx = idle.activate();                 // an active receiver, starting at the channel's tail
//     co_await tx.send(message);                 // std::expected<void, BroadcastSendError<Message>>
//     co_await tx.send_all(std::span(batch));    // several at once, one wake-up of the receivers
//     auto next = co_await rx.recv();            // std::expected<Message, BroadcastRecvError>
//     tx.push(message);                          // never waits (see below)
//
// - The channel holds at most `capacity` values; a value is held until every receiver that was active when
//   it was sent has taken it (or has gone). While the channel is full, and while no receiver is active,
//   `send` waits.
// - `push` is the sender's non-waiting form, for a producer that must not wait (one whose own consumer may be
//   waiting for it): the value goes to every active receiver at once, past `capacity` when the channel is full
//   (waiting senders then wait until it is below capacity again); with no active receiver it fails at once.
// - Inactive receivers take nothing but keep the channel open; `activate()` makes an active receiver that
//   starts at the tail (it gets only values sent afterwards) and leaves the inactive one as it was.
// - The channel is closed for the sender once no receiver of any kind is left: `send` then fails at once,
//   handing the value back ("sending into a closed channel"); a sender waiting for room wakes with it.
// - Once every sender is gone, receivers first get the values still held for them, then
//   BroadcastRecvError ("receiving from an empty and closed channel") on every further receive.
// - `len()` is the number of values held (sent and not yet taken by every receiver they were sent to).
// - All ends may be used from any thread; waiting operations are cancellable and take nothing when cancelled.
//   A value is moved to the last receiver that takes it and copied for the others.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "platform/async/detail/wait_queue.h"
#include "platform/async/errors.h"
#include "platform/async/executor.h"

namespace platform::async {

namespace detail {

template <class T>
struct BackpressuredState {
    explicit BackpressuredState(std::size_t capacity)
        : capacity(capacity == 0 ? 1 : capacity), senders_waiting(mutex), receivers_waiting(mutex) {}

    struct Slot {
        T value;
        std::size_t unread;  // active receivers that have yet to take this value
    };

    std::mutex mutex;
    const std::size_t capacity;
    std::deque<Slot> buffer;  // values with sequence numbers [head, tail)
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t senders = 0;
    std::size_t active = 0;
    std::size_t inactive = 0;
    WaitQueue senders_waiting;    // for room, for an active receiver, or for the close
    WaitQueue receivers_waiting;  // for a value or for the last sender to go

    Slot& at(std::uint64_t seq) { return buffer[static_cast<std::size_t>(seq - head)]; }
    [[nodiscard]] bool closed_for_senders() const { return active + inactive == 0; }

    // Drops values at the front that every receiver has taken, and wakes senders waiting for room.
    void release_front() {
        bool freed = false;
        while (!buffer.empty() && buffer.front().unread == 0) {
            buffer.pop_front();
            ++head;
            freed = true;
        }
        if (freed) senders_waiting.notify_all();
    }
};

}  // namespace detail

template <class T>
class BackpressuredReceiver;
template <class T>
class InactiveReceiver;
template <class T>
class BackpressuredSender;

template <class T>
std::pair<BackpressuredSender<T>, InactiveReceiver<T>> backpressured_broadcast(std::size_t capacity);

template <class T>
class BackpressuredSender {
public:
    BackpressuredSender(const BackpressuredSender& other) : state_(other.state_) { acquire(); }
    BackpressuredSender(BackpressuredSender&&) noexcept = default;
    BackpressuredSender& operator=(BackpressuredSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~BackpressuredSender() { release(); }

    // Publishes `value` to every active receiver, waiting while the channel is full or no receiver is active.
    // Fails at once, handing the value back, when no receiver of any kind is left. Cancelling sends nothing.
    Awaitable<std::expected<void, BroadcastSendError<T>>> send(T value) {
        auto state = state_;
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state->mutex);
            if (state->closed_for_senders()) co_return std::unexpected(BroadcastSendError<T>{std::move(value)});
            if (state->active > 0 && state->buffer.size() < state->capacity) {
                state->buffer.push_back({std::move(value), state->active});
                ++state->tail;
                state->receivers_waiting.notify_all();
                co_return std::expected<void, BroadcastSendError<T>>{};
            }
            co_await state->senders_waiting.wait(lock);
        }
    }

    // Publishes the values in order, as one send() after another would, moving them out of `values`: whatever
    // fits goes in at once and the waiting receivers are woken once for it. Returns how many were sent, fewer
    // than all only when no receiver of any kind is left (the rest stay in `values`). Cancelling sends no more.
    Awaitable<std::size_t> send_all(std::span<T> values) {
        auto state = state_;
        std::size_t sent = 0;
        while (sent < values.size()) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state->mutex);
            if (state->closed_for_senders()) break;
            if (state->active > 0 && state->buffer.size() < state->capacity) {
                while (sent < values.size() && state->buffer.size() < state->capacity) {
                    state->buffer.push_back({std::move(values[sent++]), state->active});
                    ++state->tail;
                }
                state->receivers_waiting.notify_all();
                continue;
            }
            co_await state->senders_waiting.wait(lock);
        }
        co_return sent;
    }

    // Publishes `value` to every active receiver at once, even past the capacity; returns how many it went to.
    // Fails, handing the value back, when no receiver is active.
    std::expected<std::size_t, BroadcastSendError<T>> push(T value) const {
        auto& s = *state_;
        std::lock_guard lock(s.mutex);
        if (s.active == 0) return std::unexpected(BroadcastSendError<T>{std::move(value)});
        s.buffer.push_back({std::move(value), s.active});
        ++s.tail;
        s.receivers_waiting.notify_all();
        return s.active;
    }

    // Active receivers.
    [[nodiscard]] std::size_t receiver_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->active;
    }

    // Values held: sent and not yet taken by every receiver they were sent to.
    [[nodiscard]] std::size_t len() const {
        std::lock_guard lock(state_->mutex);
        return state_->buffer.size();
    }

private:
    friend std::pair<BackpressuredSender<T>, InactiveReceiver<T>> backpressured_broadcast<T>(std::size_t);
    explicit BackpressuredSender(std::shared_ptr<detail::BackpressuredState<T>> state) : state_(std::move(state)) {
        acquire();
    }
    void acquire() {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void release() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        if (--state->senders == 0) state->receivers_waiting.notify_all();
    }

    std::shared_ptr<detail::BackpressuredState<T>> state_;
};

// Keeps the channel open without taking values; makes active receivers.
template <class T>
class InactiveReceiver {
public:
    InactiveReceiver(const InactiveReceiver& other) : state_(other.state_) { acquire(); }
    InactiveReceiver(InactiveReceiver&&) noexcept = default;
    InactiveReceiver& operator=(InactiveReceiver other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~InactiveReceiver() { release(); }

    // An active receiver starting at the channel's tail; a sender waiting for one goes on.
    [[nodiscard]] BackpressuredReceiver<T> activate() const { return BackpressuredReceiver<T>(state_); }

    [[nodiscard]] std::size_t len() const {
        std::lock_guard lock(state_->mutex);
        return state_->buffer.size();
    }

private:
    friend std::pair<BackpressuredSender<T>, InactiveReceiver<T>> backpressured_broadcast<T>(std::size_t);
    friend class BackpressuredReceiver<T>;
    explicit InactiveReceiver(std::shared_ptr<detail::BackpressuredState<T>> state) : state_(std::move(state)) {
        acquire();
    }
    void acquire() {
        std::lock_guard lock(state_->mutex);
        ++state_->inactive;
    }
    void release() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        if (--state->inactive == 0 && state->closed_for_senders()) state->senders_waiting.notify_all();
    }

    std::shared_ptr<detail::BackpressuredState<T>> state_;
};

template <class T>
class BackpressuredReceiver {
public:
    BackpressuredReceiver(BackpressuredReceiver&& other) noexcept
        : state_(std::move(other.state_)), next_(other.next_) {}
    BackpressuredReceiver& operator=(BackpressuredReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
            next_ = other.next_;
        }
        return *this;
    }
    BackpressuredReceiver(const BackpressuredReceiver&) = delete;
    BackpressuredReceiver& operator=(const BackpressuredReceiver&) = delete;
    ~BackpressuredReceiver() { release(); }

    // The next value; BroadcastRecvError once every sender is gone and nothing is left for this receiver.
    // Cancelling the wait takes nothing.
    Awaitable<std::expected<T, BroadcastRecvError>> recv() {
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state_->mutex);
            auto& s = *state_;
            if (next_ < s.tail) co_return take(s);
            if (s.senders == 0) co_return std::unexpected(BroadcastRecvError{});
            co_await s.receivers_waiting.wait(lock);
        }
    }

    // The next value if one is held for this receiver, without waiting.
    std::optional<T> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (next_ == state_->tail) return std::nullopt;
        return take(*state_);
    }

    // An inactive receiver of the same channel.
    [[nodiscard]] InactiveReceiver<T> deactivate() const { return InactiveReceiver<T>(state_); }

    // Values held that this receiver has not taken yet.
    [[nodiscard]] std::size_t len() const {
        std::lock_guard lock(state_->mutex);
        return static_cast<std::size_t>(state_->tail - next_);
    }

private:
    friend class InactiveReceiver<T>;
    explicit BackpressuredReceiver(std::shared_ptr<detail::BackpressuredState<T>> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->active;
        next_ = state_->tail;
        state_->senders_waiting.notify_all();
    }

    // Holds the mutex; a value is there.
    T take(detail::BackpressuredState<T>& s) {
        auto& slot = s.at(next_++);
        if (--slot.unread == 0 && &slot == &s.buffer.front()) {
            T value = std::move(slot.value);
            s.release_front();
            return value;
        }
        return slot.value;
    }

    void release() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        auto& s = *state;
        for (auto seq = next_; seq < s.tail; ++seq) --s.at(seq).unread;
        --s.active;
        s.release_front();
        if (s.closed_for_senders()) s.senders_waiting.notify_all();
    }

    std::shared_ptr<detail::BackpressuredState<T>> state_;
    std::uint64_t next_ = 0;
};

// A back-pressured broadcast channel holding up to `capacity` values (at least 1), with its sender and one
// inactive receiver.
template <class T>
std::pair<BackpressuredSender<T>, InactiveReceiver<T>> backpressured_broadcast(std::size_t capacity) {
    auto state = std::make_shared<detail::BackpressuredState<T>>(capacity);
    return {BackpressuredSender<T>(state), InactiveReceiver<T>(state)};
}

}  // namespace platform::async
