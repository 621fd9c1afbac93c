#pragma once

// The stall watch of every stream: a read held to a limit on silence, so that a peer gone without closing (TCP
// stays open for hours) is noticed. What the caller does then (log, end the connection, reconnect) is its own.
//
//     StallWatch watch{60s};
//     auto got = co_await watch.read([&](auto deadline) { return reader.next_batch(out, 64, deadline); });
//     // false: silent for the whole limit
//
// The read is given the instant to give up at (nothing: no limit) and completes with something that tests false
// when that instant passed with nothing read, keeping whatever it was reading for the next read. The deadline
// goes into the read itself, so a read that finds something waiting costs no timer and no race: the clock is set
// only when the read has to wait.
//
// With a half-way action (a ping, so that a quiet but live peer answers), the action runs once half the limit has
// passed in silence, and the read is asked again for the rest; the action's own time counts against the limit.
// A limit of zero or less watches nothing: the read is awaited as it is. The silence is counted from `since` when
// given (the last time the peer was heard, which a read of things that do not count left unchanged), else from the
// read's start; a limit that passed already gives up at once unless something is waiting.

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/executor.h"
#include "platform/async/time.h"

namespace platform::async {

struct StallWatch {
    Duration limit{0};
    // Run once when half the limit has passed with nothing read; given the instant the whole limit ends.
    std::function<Awaitable<void>(Clock::time_point deadline)> at_half;
    // When the silence began; none: now.
    std::optional<Clock::time_point> since;

    // What `read_until` (a callable giving a new read each call, given its deadline) completes with: false-like
    // once the limit has passed in silence. The watch must outlive the read.
    template <class ReadUntil>
    auto read(ReadUntil read_until) const -> std::invoke_result_t<ReadUntil&, std::optional<Clock::time_point>> {
        if (limit <= Duration::zero()) {
            auto reading = read_until(std::nullopt);
            auto got = co_await std::move(reading);
            co_return got;
        }
        const auto start = since.value_or(Clock::now());
        const auto deadline = start + limit;
        if (at_half) {
            auto first_half = read_until(std::optional<Clock::time_point>(start + limit / 2));
            auto early = co_await std::move(first_half);
            if (early) co_return early;
            auto acting = at_half(deadline);
            co_await std::move(acting);
        }
        auto reading = read_until(std::optional<Clock::time_point>(deadline));
        auto got = co_await std::move(reading);
        co_return got;
    }
};

}  // namespace platform::async
