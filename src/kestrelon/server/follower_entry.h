#pragma once

// Internal to the hub: what the followers table keeps per follower.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kestrelon/server/auth.h"
#include "kestrelon/server/follower.h"
#include "kestrelon/server/follower_params.h"
#include "kestrelon/server/mirrored_orders.h"
#include "kestrelon/server/waiting_requests.h"
#include "kestrelon/runtime/strategy_request.h"
#include "platform/async/broadcast.h"
#include "platform/async/mutex.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "platform/async/task.h"
#include "platform/text/debug.h"

namespace kestrelon::server {

// The end of one of a follower's orders, by both its ids (a close that may have been sent is known by its client
// order id alone; an exit by its exchange id alone).
struct OrderEnd {
    std::string exchange_order_id;
    std::string client_order_id;
};

// A leader's close the follower held back while its books could not be read (held_closes.h): the close (all the
// leader's closes of its symbol and side since), and why they could not be read when last asked.
struct HeldClose {
    runtime::request::Close close;
    std::string why;
};

// How often a follower holding closes looks whether its books can be read again (`look`: its stream's own recovery is
// seen so), and when it asks the exchange itself: `first_ask` after the hold, then at waits doubling up to `last_ask`.
struct HeldCloseTimes {
    std::chrono::steady_clock::duration look = std::chrono::milliseconds(250);
    std::chrono::steady_clock::duration first_ask = std::chrono::seconds(1);
    std::chrono::steady_clock::duration last_ask = std::chrono::seconds(30);
};

// One of the leader's events queued for the follower, and when: a copy of the leader's order goes out within its
// request limit from then, or not at all.
struct QueuedEvent {
    runtime::LeaderEvent event;
    std::chrono::steady_clock::time_point queued;
};

// What the follower is handed in turn, under its lock or by its task between a request's steps (order_handling.h):
// an order update of its trader, or one of its requests waiting to be sent again whose time has come.
using FollowerTurn = std::variant<zq_core::domain::UnifiedOrderUpdate, WaitingRequest>;

struct FollowerEntry {
    User user;
    std::shared_ptr<Follower> follower;
    Params params;
    std::string copy_trade_id;
    std::string prefix;  // "[COPY_TRADE <copy trade id>(<email>)] "
    // The exchange account it trades on (API key and environment), claimed while it is in the table; never shown.
    std::optional<std::string> account;

    // The leader's events this follower has yet to act on, in the leader's order: its mirrored requests and the
    // leader's answers to placements. The follower's own task (`worker`) takes them one at a time, so a follower
    // whose exchange is slow delays only its own copies. Both are set and taken under the table's lock; the queue
    // closes (its sender dropped) when the entry leaves the table.
    std::optional<platform::async::UnboundedSender<QueuedEvent>> pending;
    platform::async::TaskHandle worker;
    // Hands the follower its requests waiting to be sent again as they fall due (waiting_requests.h); ends once the
    // follower has left the table.
    platform::async::TaskHandle runner;

    // Held around every use of the follower's strategy: a mirrored request, an order update, a request sent again,
    // the wind-down.
    platform::async::FairAsyncMutex lock;
    // While its task carries out a request under `lock`, the turns that come (order updates, requests sent again) are
    // handed to that task instead of waiting for the lock (order_handling.h); set and reset by the task under
    // `meanwhile_mutex`, each start told on `requests_started`. None in the queue: look again at what waits.
    std::mutex meanwhile_mutex;
    std::optional<platform::async::UnboundedSender<std::optional<FollowerTurn>>> meanwhile;
    platform::async::BroadcastSender<std::monostate> requests_started =
        platform::async::broadcast<std::monostate>(1).first;
    // How many of its trader's order updates have been handled (or passed over once it forwards no more), each new
    // count told on `updates_counted`: what a wait for its books to take what its trader published reads.
    std::atomic<std::uint64_t> updates_handled{0};
    platform::async::BroadcastSender<std::uint64_t> updates_counted =
        platform::async::broadcast<std::uint64_t>(1).first;
    // Ends the follower's forwarding; fired once the follower that left the table has closed.
    platform::async::StopSource forwarding;
    // Set, under the table's lock, when the entry leaves the table: nothing more is queued for it.
    std::atomic<bool> removed{false};
    // Whether its events are still forwarded: until it is deleted, or until it has closed when its drawdown
    // stopped it (the fills of its wind-down reach the leader too).
    std::atomic<bool> forwards{true};
    // The orders that ended, once its order-update loop has handled them, told after the entry left the table:
    // what a stopped follower's wind-down waits for.
    std::pair<platform::async::UnboundedSender<OrderEnd>, platform::async::QueueReceiver<OrderEnd>> handled =
        platform::async::unbounded_queue<OrderEnd>();

    // Under `lock`: the drawdown's peak equity and last sample, and the symbols of the requests mirrored.
    std::optional<double> peak_equity;
    std::optional<std::chrono::steady_clock::time_point> sampled_at;
    std::vector<zq_core::domain::CurrencyPair> symbols;
    // The leader's closes held back, when its task next looks whether its books can be read, and when the follower
    // asks again itself (the wait doubling each time). Used by its task alone, or once that has ended.
    std::vector<HeldClose> held_closes;
    HeldCloseTimes held_times;
    std::chrono::steady_clock::time_point held_look_at;
    std::chrono::steady_clock::time_point held_ask_at;
    std::chrono::steady_clock::duration held_ask_wait{};
    // How long after the leader's request its copy may still go out (HubSettings::copy_limit).
    std::chrono::steady_clock::duration copy_limit{};

    // How many recoveries of its order stream were looked at for the copies waiting to be cancelled once they show
    // (copy_cancel.h). Under `lock`.
    std::uint64_t recoveries_seen = 0;

    // The follower's copies of the leader's orders, under `copies_mutex` (the following thread records the leader's
    // answers without waiting for `lock`).
    std::mutex copies_mutex;
    MirroredOrders copies;
};

// "[COPY_TRADE <copy trade id>(<email>)] ", both escaped as in a debug form (the id holds no control character).
inline std::string copy_trade_prefix(const std::string& copy_trade_id, const std::string& email) {
    return "[COPY_TRADE " + platform::text::escaped(copy_trade_id) + "(" + platform::text::escaped(email) + ")] ";
}

}  // namespace kestrelon::server
