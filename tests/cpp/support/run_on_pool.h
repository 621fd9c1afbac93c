#pragma once

// Runs a task on a test's own runtime and waits for its result from the test thread, at most `limit`: a task
// that does not finish fails the test with an exception instead of hanging it. `receive_within` waits for one item
// of a channel (a stream's answer) for a short limit and fails naming what did not come.
//
//     auto positions = support::receive_within(pool, receiver, "the snapshot's positions");

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"

namespace support {

template <class T>
T run_on_pool(platform::async::Runtime& pool, platform::async::Awaitable<T> task, std::chrono::seconds limit) {
    auto future = platform::async::spawn_future(pool.executor(), std::move(task));
    if (future.wait_for(limit) != std::future_status::ready)
        throw std::runtime_error("task did not finish in " + std::to_string(limit.count()) + " s");
    return future.get();
}

// How long a stream test waits for something a stand-in sends at once on loopback (an answer, a push, a
// reconnection's snapshot), with room for a busy machine and the sanitizers.
inline constexpr std::chrono::seconds answer_limit{5};

// What `receiver.recv()` gives (the item, or the channel's end), awaited on `pool` for at most `limit`; nothing in
// time cancels the receive and fails the test at once: "<what> did not come within <n> s".
template <class Receiver>
auto receive_within(platform::async::Runtime& pool, Receiver& receiver, std::string_view what,
                    std::chrono::seconds limit = answer_limit) {
    auto received = run_on_pool(pool, platform::async::timeout(limit, receiver.recv()), limit + answer_limit);
    if (!received)
        throw std::runtime_error(std::string(what) + " did not come within " + std::to_string(limit.count()) + " s");
    return std::move(*received);
}

}  // namespace support
