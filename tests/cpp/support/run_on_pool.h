#pragma once

// Runs a task on a test's own runtime and waits for its result from the test thread, at most `limit`: a task
// that does not finish fails the test with an exception instead of hanging it. The receiving helpers wait for the
// items of a channel (a stream's answers, a trader's deliveries), each for a limit of its own, and fail naming
// what was awaited and what came:
//
//     auto positions = support::receive_within(pool, receiver, "the snapshot's positions");
//     auto updates = support::receive_count(pool, receiver, 3, "order updates", 10s);
//         // fewer: "order updates: awaited 3, 1 came (each awaited for 10 s): [...]; the next did not come"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "support/eventually.h"

namespace support {

template <class T>
T run_on_pool(platform::async::Runtime& pool, platform::async::Awaitable<T> task, std::chrono::seconds limit,
              std::string_view what = "task") {
    auto future = platform::async::spawn_future(pool.executor(), std::move(task));
    if (future.wait_for(limit) != std::future_status::ready)
        throw std::runtime_error(std::string(what) + " did not finish in " + std::to_string(limit.count()) + " s");
    return future.get();
}

// How long a stream test waits for something a stand-in sends at once on loopback (an answer, a push, a
// reconnection's snapshot), with room for a busy machine and the sanitizers.
inline constexpr std::chrono::seconds answer_limit{5};

// What `receiver.recv()` gives (the item, or the channel's end), awaited on `pool` for at most `limit`; none when
// nothing came in time (the receive is cancelled then).
template <class Receiver>
auto receive_in_time(platform::async::Runtime& pool, Receiver& receiver, std::chrono::seconds limit) {
    auto received = run_on_pool(pool, platform::async::timeout(limit, receiver.recv()), limit + answer_limit);
    using Received = std::remove_cvref_t<decltype(*received)>;
    return received ? std::optional<Received>(std::move(*received)) : std::optional<Received>();
}

// As receive_in_time; nothing in time fails the test at once: "<what> did not come within <n> s".
template <class Receiver>
auto receive_within(platform::async::Runtime& pool, Receiver& receiver, std::string_view what,
                    std::chrono::seconds limit = answer_limit) {
    auto received = receive_in_time(pool, receiver, limit);
    if (!received)
        throw std::runtime_error(std::string(what) + " did not come within " + std::to_string(limit.count()) + " s");
    return std::move(*received);
}

// The next `count` items of `receiver`, each awaited for at most `limit` and handed to `each` as it comes (before
// the next is awaited); fewer when one does not come in time or the channel ends, and the test then fails (and
// goes on) naming what was awaited and each item that came, as `describe` writes it: "<what>: awaited 3, 1 came
// (each awaited for 10 s): [<item>]; the next did not come" (or "; then the channel ended: <its end>"), at the
// line that called it.
template <class Receiver, class Describe, class Each>
auto receive_count(platform::async::Runtime& pool, Receiver& receiver, std::size_t count, std::string_view what,
                   std::chrono::seconds limit, Describe describe, Each each,
                   std::source_location where = std::source_location::current()) {
    using Item = std::remove_cvref_t<decltype(**receive_in_time(pool, receiver, limit))>;
    std::vector<Item> out;
    std::string end;
    while (out.size() < count) {
        auto received = receive_in_time(pool, receiver, limit);
        if (!received) {
            end = "the next did not come";
            break;
        }
        if (!*received) {
            end = "then the channel ended";
            if constexpr (requires { received->error().display(); }) end += ": " + received->error().display();
            break;
        }
        out.push_back(std::move(**received));
        each(out.back());
    }
    if (out.size() < count) {
        std::string came;
        for (const Item& item : out) came += (came.empty() ? "" : ", ") + std::string(describe(item));
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << what << ": awaited " << count << ", " << out.size() << " came (each awaited for " << limit.count()
            << " s): [" << came << "]; " << end;
    }
    return out;
}

// As above, each item written in its debug form (platform/text/debug.h) or else as GoogleTest prints it, nothing
// done with it as it comes.
template <class Receiver>
auto receive_count(platform::async::Runtime& pool, Receiver& receiver, std::size_t count, std::string_view what,
                   std::chrono::seconds limit = answer_limit,
                   std::source_location where = std::source_location::current()) {
    const auto describe = []<class Item>(const Item& item) { return described(item); };
    return receive_count(
        pool, receiver, count, what, limit, describe, [](const auto&) {}, where);
}

}  // namespace support
