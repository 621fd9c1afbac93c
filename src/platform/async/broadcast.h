#pragma once

// Broadcast channel: every receiver sees every value sent after it subscribed, in send order.
//
//     auto [tx, rx] = broadcast<Event>(255);
//     tx.send(event);                        // never waits; fails only when no receiver exists
//     auto next = co_await rx.recv();        // std::expected<Event, RecvError>
//
// - The channel holds at most `capacity` values. Sending on a full channel drops its oldest value; a
//   receiver that fell behind past it gets RecvError::lagged(n) once, n being how many values it missed,
//   and then continues with the oldest value still held.
// - When every sender is gone, receivers first get the values still held for them, then
//   RecvError::closed() on every further receive.
// - `send` fails (returning the value in SendError) only when no receiver exists; on success it returns
//   the number of receivers the value was published to.
// - `Sender::subscribe` and `Receiver::resubscribe` make receivers that start at the current end: they get
//   only values sent afterwards.
// - `Receiver::subscription` gives a `BroadcastSubscription`: it makes such receivers later without being one,
//   so nothing is held for it (a receiver kept only to subscribe from holds every value it never takes).
// - Senders and receivers may live on any thread; `send` may be called from threads that are not
//   coroutines. A value is copied once per receiver that takes it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
struct BroadcastState {
    explicit BroadcastState(std::size_t capacity) : capacity(capacity == 0 ? 1 : capacity), waiters(mutex) {}

    struct Slot {
        T value;
        std::size_t unread;  // receivers that have yet to take this value
    };

    std::mutex mutex;
    const std::size_t capacity;
    std::deque<Slot> buffer;  // values with sequence numbers [head, tail)
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t senders = 0;
    std::size_t receivers = 0;
    WaitQueue waiters;

    Slot& at(std::uint64_t seq) { return buffer[static_cast<std::size_t>(seq - head)]; }

    // Drops values at the front that no receiver will read any more. Holds `mutex`.
    void release_front() {
        while (!buffer.empty() && buffer.front().unread == 0) {
            buffer.pop_front();
            ++head;
        }
    }
};

}  // namespace detail

template <class T>
class BroadcastReceiver;

// Makes receivers of a channel without being one: no value is held for it, and it counts neither as a
// receiver nor as a sender.
template <class T>
class BroadcastSubscription {
public:
    // A new receiver that gets the values sent from now on.
    [[nodiscard]] BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(state_); }

private:
    friend class BroadcastReceiver<T>;
    explicit BroadcastSubscription(std::shared_ptr<detail::BroadcastState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::BroadcastState<T>> state_;
};

template <class T>
class BroadcastSender {
public:
    BroadcastSender(const BroadcastSender& other) : state_(other.state_) { acquire(); }
    BroadcastSender(BroadcastSender&& other) noexcept = default;
    BroadcastSender& operator=(BroadcastSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~BroadcastSender() { release(); }

    // Publishes `value` to every current receiver. Never waits.
    std::expected<std::size_t, SendError<T>> send(T value) const {
        std::optional<T> displaced;
        return push(std::move(value), displaced);
    }

    // As `send`; also gives the value a full channel dropped for it that a receiver had not taken yet (that
    // receiver is told it lagged), none when nothing was lost.
    std::expected<std::optional<T>, SendError<T>> send_displacing(T value) const {
        std::optional<T> displaced;
        auto sent = push(std::move(value), displaced);
        if (!sent) return std::unexpected(std::move(sent.error()));
        return displaced;
    }

    // A new receiver that gets the values sent from now on.
    [[nodiscard]] BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(state_); }

    [[nodiscard]] std::size_t receiver_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->receivers;
    }

private:
    template <class U>
    friend std::pair<BroadcastSender<U>, BroadcastReceiver<U>> broadcast(std::size_t capacity);

    std::expected<std::size_t, SendError<T>> push(T value, std::optional<T>& displaced) const {
        std::lock_guard lock(state_->mutex);
        auto& s = *state_;
        if (s.receivers == 0) return std::unexpected(SendError<T>{std::move(value)});
        if (s.buffer.size() == s.capacity) {
            // Full: the oldest value goes, whoever has not read it yet will be told it lagged.
            if (s.buffer.front().unread > 0) displaced.emplace(std::move(s.buffer.front().value));
            s.buffer.pop_front();
            ++s.head;
        }
        s.buffer.push_back({std::move(value), s.receivers});
        ++s.tail;
        s.waiters.notify_all();
        return s.receivers;
    }

    explicit BroadcastSender(std::shared_ptr<detail::BroadcastState<T>> state) : state_(std::move(state)) { acquire(); }
    void acquire() {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void release() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        if (--state->senders == 0) state->waiters.notify_all();  // receivers now see the channel closed
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
};

template <class T>
class BroadcastReceiver {
public:
    BroadcastReceiver(BroadcastReceiver&& other) noexcept : state_(std::move(other.state_)), next_(other.next_) {}
    BroadcastReceiver& operator=(BroadcastReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
            next_ = other.next_;
        }
        return *this;
    }
    BroadcastReceiver(const BroadcastReceiver&) = delete;
    BroadcastReceiver& operator=(const BroadcastReceiver&) = delete;
    ~BroadcastReceiver() { release(); }

    // The next value; RecvError::lagged(n) after falling behind, RecvError::closed() once every sender is
    // gone and nothing is left. Cancelling the wait consumes nothing.
    Awaitable<std::expected<T, RecvError>> recv() {
        for (;;) {
            co_await detail::throw_if_cancelled();
            std::unique_lock lock(state_->mutex);
            if (auto result = take()) {
                if (*result) co_return std::move(**result);
                if ((*result).error().kind == TryRecvError::Kind::Lagged) {
                    co_return std::unexpected(RecvError::lagged((*result).error().skipped));
                }
                co_return std::unexpected(RecvError::closed());
            }
            co_await state_->waiters.wait(lock);
        }
    }

    // The next value if one is there; never waits.
    std::expected<T, TryRecvError> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (auto result = take()) return std::move(*result);
        return std::unexpected(TryRecvError::empty());
    }

    // A new receiver on the same channel starting at its current end.
    [[nodiscard]] BroadcastReceiver resubscribe() const { return BroadcastReceiver(state_); }

    // A subscription to the same channel that holds nothing; this receiver goes on as it was.
    [[nodiscard]] BroadcastSubscription<T> subscription() const { return BroadcastSubscription<T>(state_); }

    // Values held that this receiver has not taken yet.
    [[nodiscard]] std::size_t len() const {
        std::lock_guard lock(state_->mutex);
        auto from = std::max(next_, state_->head);
        return static_cast<std::size_t>(state_->tail - from);
    }

private:
    template <class U>
    friend class BroadcastSender;
    friend class BroadcastSubscription<T>;
    template <class U>
    friend std::pair<BroadcastSender<U>, BroadcastReceiver<U>> broadcast(std::size_t capacity);

    explicit BroadcastReceiver(std::shared_ptr<detail::BroadcastState<T>> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->receivers;
        next_ = state_->tail;
    }

    // A value, a lag, a close, or nothing yet (nullopt). Holds the mutex.
    std::optional<std::expected<T, TryRecvError>> take() {
        auto& s = *state_;
        if (next_ < s.head) {
            auto skipped = s.head - next_;
            next_ = s.head;
            return std::unexpected(TryRecvError::lagged(skipped));
        }
        if (next_ < s.tail) {
            auto& slot = s.at(next_++);
            if (--slot.unread == 0 && &slot == &s.buffer.front()) {
                T value = std::move(slot.value);
                s.release_front();
                return value;
            }
            return slot.value;
        }
        if (s.senders == 0) return std::unexpected(TryRecvError::closed());
        return std::nullopt;
    }

    void release() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        auto& s = *state;
        for (auto seq = std::max(next_, s.head); seq < s.tail; ++seq) --s.at(seq).unread;
        s.release_front();
        --s.receivers;
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
    std::uint64_t next_ = 0;
};

// A broadcast channel holding up to `capacity` values (at least 1).
template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> broadcast(std::size_t capacity) {
    auto state = std::make_shared<detail::BroadcastState<T>>(capacity);
    BroadcastSender<T> sender(state);
    BroadcastReceiver<T> receiver(state);
    return {std::move(sender), std::move(receiver)};
}

}  // namespace platform::async
