#pragma once

// Error values of the asynchronous primitives. Their display texts are the fixed messages the system logs
// ("channel closed", "channel lagged by 3", "operation would block", ...); their debug texts are the
// variant forms ("Closed", "Lagged(3)").

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::async {

// Receiving from a broadcast channel failed.
struct RecvError {
    enum class Kind { Closed, Lagged };
    Kind kind = Kind::Closed;
    std::uint64_t skipped = 0;  // values this receiver missed (Lagged only)

    static RecvError closed() { return {Kind::Closed, 0}; }
    static RecvError lagged(std::uint64_t skipped) { return {Kind::Lagged, skipped}; }

    // "channel closed" / "channel lagged by N"
    [[nodiscard]] std::string display() const;
    // "Closed" / "Lagged(N)"
    [[nodiscard]] std::string debug() const;
    friend bool operator==(const RecvError&, const RecvError&) = default;
};

// A non-waiting receive from a broadcast channel found nothing to return.
struct TryRecvError {
    enum class Kind { Empty, Closed, Lagged };
    Kind kind = Kind::Empty;
    std::uint64_t skipped = 0;

    static TryRecvError empty() { return {Kind::Empty, 0}; }
    static TryRecvError closed() { return {Kind::Closed, 0}; }
    static TryRecvError lagged(std::uint64_t skipped) { return {Kind::Lagged, skipped}; }

    // "channel empty" / "channel closed" / "channel lagged by N"
    [[nodiscard]] std::string display() const;
    // "Empty" / "Closed" / "Lagged(N)"
    [[nodiscard]] std::string debug() const;
    friend bool operator==(const TryRecvError&, const TryRecvError&) = default;
};

// A send on a broadcast channel, a one-shot or a bounded queue found no receiver; the value comes back.
// Display "channel closed".
template <class T>
struct SendError {
    T value;
    [[nodiscard]] std::string display() const { return "channel closed"; }
    [[nodiscard]] std::string debug() const { return "SendError { .. }"; }
};

// A non-waiting send on a bounded queue failed; the value comes back.
// Display "no available capacity" (Full) or "channel closed" (Closed).
template <class T>
struct TrySendError {
    enum class Kind { Full, Closed };
    Kind kind = Kind::Full;
    T value;
    [[nodiscard]] std::string display() const {
        return kind == Kind::Full ? "no available capacity" : "channel closed";
    }
    [[nodiscard]] std::string debug() const { return kind == Kind::Full ? "Full(..)" : "Closed(..)"; }
};

// A push onto an unbounded queue whose receiver is gone; the value comes back.
// Display "sending on a closed channel".
template <class T>
struct QueueSendError {
    T value;
    [[nodiscard]] std::string display() const { return "sending on a closed channel"; }
    [[nodiscard]] std::string debug() const { return "SendError { .. }"; }
};

// A send on a back-pressured broadcast channel that no receiver of any kind keeps open; the value comes back.
// Display "sending into a closed channel".
template <class T>
struct BroadcastSendError {
    T value;
    [[nodiscard]] std::string display() const { return "sending into a closed channel"; }
    [[nodiscard]] std::string debug() const { return "SendError(..)"; }
};

// A receive from a back-pressured broadcast channel that holds nothing more for the receiver and whose
// senders are all gone.
struct BroadcastRecvError {
    // "receiving from an empty and closed channel"
    [[nodiscard]] std::string display() const { return "receiving from an empty and closed channel"; }
    [[nodiscard]] std::string debug() const { return "Closed"; }
    friend bool operator==(const BroadcastRecvError&, const BroadcastRecvError&) = default;
};

// A take from a queue that is empty and whose senders are all gone.
struct QueueRecvError {
    // "receiving on a closed channel"
    [[nodiscard]] std::string display() const { return "receiving on a closed channel"; }
    [[nodiscard]] std::string debug() const { return "Disconnected"; }
    friend bool operator==(const QueueRecvError&, const QueueRecvError&) = default;
};

// A non-waiting take from a queue found nothing.
struct QueueTryRecvError {
    enum class Kind { Empty, Disconnected };
    Kind kind = Kind::Empty;
    // "receiving on an empty channel" / "receiving on a closed channel"
    [[nodiscard]] std::string display() const {
        return kind == Kind::Empty ? "receiving on an empty channel" : "receiving on a closed channel";
    }
    [[nodiscard]] std::string debug() const { return kind == Kind::Empty ? "Empty" : "Disconnected"; }
    friend bool operator==(const QueueTryRecvError&, const QueueTryRecvError&) = default;
};

// A one-shot receiver whose sender was dropped without sending (or whose value was taken already).
struct OneshotRecvError {
    // "channel closed"
    [[nodiscard]] std::string display() const { return "channel closed"; }
    [[nodiscard]] std::string debug() const { return "RecvError(())"; }
    friend bool operator==(const OneshotRecvError&, const OneshotRecvError&) = default;
};

// `try_lock` of an async mutex that is held.
struct TryLockError {
    // "operation would block"
    [[nodiscard]] std::string display() const { return "operation would block"; }
    [[nodiscard]] std::string debug() const { return "TryLockError(())"; }
    friend bool operator==(const TryLockError&, const TryLockError&) = default;
};

// A timeout ran out before its operation completed.
struct Elapsed {
    // "deadline has elapsed"
    [[nodiscard]] std::string display() const { return "deadline has elapsed"; }
    [[nodiscard]] std::string debug() const { return "Elapsed(())"; }
    friend bool operator==(const Elapsed&, const Elapsed&) = default;
};

namespace detail {
template <class T>
concept AsyncError = requires(const T& e) {
    { e.display() } -> std::same_as<std::string>;
    { e.debug() } -> std::same_as<std::string>;
}
&&(std::same_as<T, RecvError> || std::same_as<T, TryRecvError> || std::same_as<T, QueueRecvError> ||
   std::same_as<T, QueueTryRecvError> || std::same_as<T, OneshotRecvError> || std::same_as<T, TryLockError> ||
   std::same_as<T, Elapsed> || std::same_as<T, BroadcastRecvError>);

template <class T>
struct IsValueCarryingError : std::false_type {};
template <class T>
struct IsValueCarryingError<SendError<T>> : std::true_type {};
template <class T>
struct IsValueCarryingError<TrySendError<T>> : std::true_type {};
template <class T>
struct IsValueCarryingError<QueueSendError<T>> : std::true_type {};
template <class T>
struct IsValueCarryingError<BroadcastSendError<T>> : std::true_type {};
}  // namespace detail

}  // namespace platform::async

// Display and debug forms through the text layer, so "{}" / "{:?}" and the log fields render them.
template <class T>
requires platform::async::detail::AsyncError<T> ||
    platform::async::detail::IsValueCarryingError<T>::value struct platform::text::Display<T> {
    static void write(std::string& out, const T& error) { out += error.display(); }
};

template <class T>
requires platform::async::detail::AsyncError<T> ||
    platform::async::detail::IsValueCarryingError<T>::value struct platform::text::Debug<T> {
    static void write(std::string& out, const T& error) { out += error.debug(); }
};
