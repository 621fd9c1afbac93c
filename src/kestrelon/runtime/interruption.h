#pragma once

// How a run is interrupted from outside its `start`, and what its shutdown then logs (WARN, target
// "kestrelon::runtime"): "Received SIGINT, shutting down..." (Ctrl-C), "Received SIGTERM, shutting down..." (what
// service managers send), "The run was cancelled, shutting down..." (the caller cancelled `start`, no signal came).
//
//     auto interrupt = std::make_shared<RunInterrupt>();
//     co_await runtime->start(interrupt);        // elsewhere, from any thread: interrupt->fire(Interruption::Sigterm)

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/async/stop.h"

namespace kestrelon::runtime {

enum class Interruption : std::uint8_t { Sigint, Sigterm, Cancelled };

// The line the run's shutdown logs for `why`.
std::string_view interruption_text(Interruption why);

// What `start` of a backtest that `why` stopped before its end fails with: "The backtest was stopped by SIGTERM
// before it reached its end" (SIGINT likewise; "The backtest was cancelled before it reached its end").
std::string backtest_stopped_text(Interruption why);

// One interrupt: fired once, from any thread; the first reason given is the one logged. Destroyed unfired, it
// fires as a cancellation (whoever held it has gone).
class RunInterrupt {
public:
    void fire(Interruption why);
    [[nodiscard]] platform::async::StopToken token() const { return source_.token(); }
    // Cancelled until it was fired with another reason.
    [[nodiscard]] Interruption why() const { return why_.load(std::memory_order_acquire); }
    [[nodiscard]] bool fired() const { return fired_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> fired_{false};
    std::atomic<Interruption> why_{Interruption::Cancelled};
    platform::async::StopSource source_;
};

}  // namespace kestrelon::runtime
