#pragma once

// Internal to the hub: a follower's requests that wait to be sent again. A request the exchange refused for a reason
// that may pass (its rate limit, its own internal or timeout errors) waits here until its time comes, not in the
// operation that sent it: meanwhile the follower's order updates are booked, its other exits cut and the leader's
// next requests carried out, and a later request on the same order (its `key`) takes its place; once the order has
// ended, nothing waits on it any more. The follower's
// runner takes each one as it falls due and hands it to the follower in turn with its order updates (order_handling.h,
// `take_turn`), so that it is sent under the follower's lock, never beside another use of its strategy.
//
// When the follower leaves the table (its stop, its deletion, the run's end) nothing of it waits any more: each
// request waiting is dropped, told why (`Departure`: the stop and the deletion cancel what they cancel, the run's end
// leaves what was not sent to be said), and a wait inside a request (a placement sent again within its request limit)
// is cut short (`left`). What a follower that has left still sends (its wind-down's and its deletion's cancels) waits
// where it is sent, cut short once the run ends (`run_ended`): a run's stop waits for none of them.
//
//     waiting.begin(key);                                  // a new change of the order: one waiting gives way
//     waiting.wait({key, now + pause, [..] { return send_again(..); }, [..](Departure why) { ..say it.. }});
//     while (auto due = co_await waiting.next_due()) for (auto& request : *due) ...take_turn...
//     waiting.order_ended(key, "Deactivated");             // its order ended: nothing waits on it any more
//     waiting.give_up(Departure::Deleted);                 // the follower left the table
//
// Safe to use from several tasks at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/async/executor.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"

namespace kestrelon::server {

// Why a follower leaves the table.
enum class Departure : std::uint8_t {
    Stopped,  // by its drawdown: its wind-down cancels its open orders and closes what its copies hold
    Deleted,  // its deletion cancels the exits of its copies; its copies stay as they are
    RunEnds,  // the hub closes: its account stays as it is
};

// "the follower's stop", "the follower's deletion", "the run's end".
std::string_view departure_text(Departure departure);

// A wait before a request is sent again where it is sent: true once `pause` has passed, false when `cut_short` fired
// first (the follower left, the run ended).
platform::async::Awaitable<bool> wait_to_send_again(std::chrono::nanoseconds pause,
                                                    platform::async::StopToken cut_short);

struct WaitingRequest {
    std::string key;  // what it acts on ("order <id>"): a later request on it takes its place
    std::chrono::steady_clock::time_point due;
    // Sends it once more (it may wait again, under the same key).
    std::function<platform::async::Awaitable<void>()> again;
    // Says what stays unsent when the follower leaves before it is due.
    std::function<void(Departure)> dropped;
    // Says that it is not needed any more: the order it acts on has ended (`status`: "Deactivated", ...).
    std::function<void(std::string_view status)> order_ended;
    std::uint64_t serial = 0;  // set by `wait`
};

class WaitingRequests {
public:
    WaitingRequests() = default;
    WaitingRequests(const WaitingRequests&) = delete;
    WaitingRequests& operator=(const WaitingRequests&) = delete;

    // A request on `key` begins: one waiting on it, or due and not sent yet, gives way to it (unsaid).
    void begin(const std::string& key);
    // `request` waits until its time, taking the place of any other on its key. Once the follower has left, it is
    // dropped at once.
    void wait(WaitingRequest request);
    // Until some request is due, then those due, oldest first, taken out; none once the follower has left.
    platform::async::Awaitable<std::optional<std::vector<WaitingRequest>>> next_due();
    // Sends a request `next_due` took out, unless another request on its key began since, or the follower has left
    // since (it is then dropped).
    platform::async::Awaitable<void> carry_out(WaitingRequest request);
    // How many wait, or are due and not sent yet.
    std::size_t size() const;
    // The order of `key` has ended (`status`): a request waiting on it (or due and not sent yet) is not sent, and is
    // told so (`order_ended`).
    void order_ended(const std::string& key, std::string_view status);

    // The follower leaves the table: every request waiting is dropped (each told `departure`), and none waits from
    // now on; `left` fires (with `run_ended` too when the run ends).
    void give_up(Departure departure);
    // The run ends: what a follower that has left still waits to send is cut short.
    void end_run();
    platform::async::StopToken left() const { return left_.token(); }
    platform::async::StopToken run_ended() const { return run_ended_.token(); }

private:
    bool still_waiting(const WaitingRequest& request) const;  // under mutex_

    mutable std::mutex mutex_;
    std::vector<WaitingRequest> waiting_;  // and those taken out by next_due, until they are sent
    std::vector<std::uint64_t> taken_;     // the serials of those taken out
    std::uint64_t serials_ = 0;
    std::optional<Departure> departed_;
    // Told of each request that begins to wait, and of the follower's leaving: what the runner's wait wakes on.
    std::pair<platform::async::UnboundedSender<std::monostate>, platform::async::QueueReceiver<std::monostate>>
        changes_ = platform::async::unbounded_queue<std::monostate>();
    platform::async::StopSource left_;
    platform::async::StopSource run_ended_;
};

}  // namespace kestrelon::server
