#pragma once

// Stop signal: one source, any number of tokens. The signal fires when the source's `fire()` is called or
// when the source is dropped, so a task waiting on a token never outlives whoever owns the source.
//
//     auto [stop, token] = stop_signal();
//     spawn(ex, until_stopped(token, heartbeat()), "heartbeat");   // ends when `stop` fires or goes
//     stop.fire();

#include <memory>
#include <mutex>
#include <utility>

#include "platform/async/detail/wait_queue.h"
#include "platform/async/executor.h"

namespace platform::async {

namespace detail {
struct StopState {
    StopState() : waiters(mutex) {}
    std::mutex mutex;
    bool fired = false;
    WaitQueue waiters;
};
}  // namespace detail

class StopToken {
public:
    // A token of a signal that never fires.
    StopToken();

    [[nodiscard]] bool stop_requested() const;
    // Completes once the signal fired (at once if it has).
    Awaitable<void> wait() const;

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<detail::StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::StopState> state_;
};

class StopSource {
public:
    StopSource();
    StopSource(StopSource&&) noexcept = default;
    StopSource& operator=(StopSource&& other) noexcept;
    StopSource(const StopSource&) = delete;
    StopSource& operator=(const StopSource&) = delete;
    ~StopSource();  // fires

    void fire();
    [[nodiscard]] StopToken token() const { return StopToken(state_); }

private:
    std::shared_ptr<detail::StopState> state_;
};

// A source and its first token.
std::pair<StopSource, StopToken> stop_signal();

// A hold any number of owners share, and the token that fires once the last of them has let go: hand copies of
// `hold` to everything whose end is awaited (the tasks and the connections of a stream, say) and wait on
// `released`.
struct HoldSignal {
    std::shared_ptr<const void> hold;
    StopToken released;
};
HoldSignal hold_signal();

}  // namespace platform::async
