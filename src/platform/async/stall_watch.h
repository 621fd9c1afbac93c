#pragma once

// The stall watch of every stream: a read held to a limit on silence, so that a peer gone without closing (TCP
// stays open for hours) is noticed. What the caller does then (log, end the connection, reconnect) is its own.
//
//     StallWatch watch{60s};
//     auto item = co_await watch.read([&] { return reader.next(); });   // nothing: silent for the whole limit
//
// With a half-way action (a ping, so that a quiet but live peer answers), the action runs once half the limit has
// passed in silence, and the read is asked again for the rest; the action's own time counts against the limit. A
// read that loses to the clock must keep what it was reading for the next read (the WebSocket client's reads do).
// A limit of zero or less watches nothing: the read is awaited as it is.

#include <algorithm>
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

    // What `read_once` (a callable giving a new read each call) completes with, or nothing once the limit has
    // passed in silence. The watch must outlive the read.
    template <class Read>
    auto read(Read read_once) const -> Awaitable<std::optional<typename std::invoke_result_t<Read&>::value_type>> {
        using T = typename std::invoke_result_t<Read&>::value_type;
        if (limit <= Duration::zero()) {
            auto reading = read_once();
            auto got = co_await std::move(reading);
            co_return std::optional<T>(std::move(got));
        }
        const auto deadline = Clock::now() + limit;
        if (at_half) {
            auto first_half = read_once();
            auto early = co_await timeout(limit / 2, std::move(first_half));
            if (early) co_return std::optional<T>(std::move(*early));
            auto acting = at_half(deadline);
            co_await std::move(acting);
        }
        auto reading = read_once();
        auto got = co_await timeout(std::max(deadline - Clock::now(), Duration::zero()), std::move(reading));
        if (!got) co_return std::nullopt;
        co_return std::optional<T>(std::move(*got));
    }
};

}  // namespace platform::async
