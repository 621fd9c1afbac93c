#include "kestrelon/server/order_handling.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "kestrelon/server/copy_cancel.h"
#include "kestrelon/server/guarded.h"
#include "kestrelon/server/log_targets.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "platform/async/queue.h"
#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"

namespace kestrelon::server {

namespace {

using platform::async::Awaitable;
using zq_core::domain::UnifiedOrderUpdate;

void count_handled(FollowerEntry& entry) {
    const std::uint64_t count = entry.updates_handled.fetch_add(1) + 1;
    (void)entry.updates_counted.send(count);
}

// Hands `turn` to the follower's task while it carries out a request; false when none is under way.
bool hand_over(FollowerEntry& entry, const FollowerTurn& turn) {
    std::lock_guard lock(entry.meanwhile_mutex);
    return entry.meanwhile && entry.meanwhile->send(turn).has_value();
}

// A request due to be sent again, sent (what it fails with said, as for a mirrored request).
Awaitable<void> send_again(FollowerEntry& entry, WaitingRequest request) {
    auto failure = co_await guarded(
        [&]() -> Awaitable<void> { co_await entry.follower->waiting().carry_out(std::move(request)); });
    if (failure) KN_LOG_ERROR(log_target, "{}Failed to send a request again: {}", entry.prefix, *failure);
}

Awaitable<void> take(FollowerEntry& entry, FollowerTurn turn) {
    if (auto* update = std::get_if<UnifiedOrderUpdate>(&turn)) {
        co_await handle_order_update(entry, std::move(*update));
    } else {
        co_await send_again(entry, std::get<WaitingRequest>(std::move(turn)));
    }
}

// Whether `later` is of the order of `earlier`, or an exit made of it.
bool of_the_order(const UnifiedOrderUpdate& earlier, const UnifiedOrderUpdate& later) {
    if (!earlier.exchange_order_id.empty() && earlier.exchange_order_id == later.exchange_order_id) return true;
    if (earlier.client_order_id.empty()) return false;
    return earlier.client_order_id == later.client_order_id ||
           (later.exit_of && later.exit_of->parent_client_order_id == earlier.client_order_id);
}

// Whether `update` waits: it is of a placement not answered yet (or an exit made of one), or an earlier update of its
// order waits.
bool waits(const FollowerEntry& entry, const std::deque<UnifiedOrderUpdate>& waiting,
           const UnifiedOrderUpdate& update) {
    if (entry.follower->waits_for_placement(update)) return true;
    return std::ranges::any_of(waiting,
                               [&](const UnifiedOrderUpdate& earlier) { return of_the_order(earlier, update); });
}

// Handles what waits and waits no more, oldest first.
Awaitable<void> release(FollowerEntry& entry, std::deque<UnifiedOrderUpdate>& waiting) {
    std::deque<UnifiedOrderUpdate> still;
    while (!waiting.empty()) {
        UnifiedOrderUpdate next = std::move(waiting.front());
        waiting.pop_front();
        if (waits(entry, still, next)) {
            still.push_back(std::move(next));
            continue;
        }
        co_await handle_order_update(entry, std::move(next));
    }
    waiting = std::move(still);
}

// What a copy filled beyond the leader, at WARNING: after the leader's close of its side, or after the leader's order
// was cancelled. Either stays on the follower's account until a close asks for all the follower holds on that side.
void say_late_fill(const FollowerEntry& entry, const UnifiedOrderUpdate& update, const MirroredOrders::LateFill& late) {
    constexpr std::string_view stays =
        "it stays on the follower's account until a close asks for all the follower holds on that side (a leader's "
        "close of at least that much, or the follower's stop)";
    const std::string symbol = platform::text::display(update.symbol);
    if (late.cancelled_leader) {
        KN_LOG_WARN(
            log_target,
            "{}The copy {} filled {} {} after the leader's order {} was cancelled: the follower now holds {} {} "
            "of it beyond the leader, and {}",
            entry.prefix, update.client_order_id, platform::text::float_display(late.quantity), symbol,
            *late.cancelled_leader, platform::text::float_display(late.beyond), symbol, stays);
        return;
    }
    KN_LOG_WARN(log_target,
                "{}The copy {} filled {} {} after the leader's close of that side: no close of the leader has reached "
                "it, and {}",
                entry.prefix, update.client_order_id, platform::text::float_display(late.quantity), symbol, stays);
}

}  // namespace

Awaitable<void> handle_order_update(FollowerEntry& entry, UnifiedOrderUpdate update) {
    if (!entry.forwards.load()) {
        count_handled(entry);
        co_return;
    }
    // A copy of a leader's order that is gone, whose own cancel was refused, is cancelled as it shows (not once the
    // follower has left: its wind-down cancels what is open).
    std::optional<MirroredOrders::Copy> orphan;
    std::optional<MirroredOrders::LateFill> late;
    {
        std::lock_guard copies(entry.copies_mutex);
        if (!update.client_order_id.empty() && !entry.removed.load())
            orphan = entry.copies.shown(update.client_order_id);
        late = entry.copies.late_fill(update);
        if (!update.client_order_id.empty() && trader::is_finished(update.status)) {
            entry.copies.copy_ended(update.client_order_id);
        }
    }
    if (late) say_late_fill(entry, update, *late);
    const bool open = !trader::is_finished(update.status);
    OrderEnd end{update.exchange_order_id, update.client_order_id};
    std::optional<std::string> failure;
    try {
        auto handled = co_await entry.follower->handle_order_update(std::move(update));
        if (!handled) failure = handled.error();
        // A stopped follower's wind-down waits for the ends of what it cancelled and placed, once handled.
        if (entry.removed.load() && !open) (void)entry.handled.first.send(std::move(end));
        if (orphan && open) {
            co_await cancel_copy(entry, *orphan, "The leader's order is gone and its copy shows on the account",
                                 "the leader's cancelled order");
        }
    } catch (const boost::system::system_error& error) {
        if (error.code() == boost::asio::error::operation_aborted) throw;
        failure = error.what();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    count_handled(entry);
    if (failure) {
        KN_LOG_ERROR(create_log_target, "{}Failed to call handle_order_update for ({}) {}", entry.prefix,
                     platform::text::escaped(entry.copy_trade_id), *failure);
    }
}

void passed_over(FollowerEntry& entry) { count_handled(entry); }

Awaitable<void> take_turn(FollowerEntry& entry, FollowerTurn turn) {
    auto started = entry.requests_started.subscribe();
    for (;;) {
        if (hand_over(entry, turn)) co_return;
        auto locking = entry.lock.lock();
        auto starting = started.recv();
        auto first = co_await platform::async::race(platform::async::RaceStart::InOrder, std::move(locking),
                                                    std::move(starting));
        if (first.index() == 0) {
            auto guard = std::move(std::get<0>(first));
            co_await take(entry, std::move(turn));
            co_return;
        }
        // A request began while this waited: its task takes the turn.
    }
}

Awaitable<void> send_when_due(std::shared_ptr<FollowerEntry> entry) {
    WaitingRequests& waiting = entry->follower->waiting();
    for (;;) {
        auto due = co_await waiting.next_due();
        if (!due) co_return;
        for (WaitingRequest& request : *due) co_await take_turn(*entry, std::move(request));
    }
}

Awaitable<void> while_requesting(FollowerEntry& entry, Awaitable<void> request) {
    using namespace boost::asio::experimental::awaitable_operators;
    // What the loops hand over; none: what waits is looked at again (a placement may have been answered since).
    auto [handed, taken] = platform::async::unbounded_queue<std::optional<FollowerTurn>>();
    {
        std::lock_guard lock(entry.meanwhile_mutex);
        entry.meanwhile.emplace(std::move(handed));
    }
    (void)entry.requests_started.send(std::monostate{});
    // Its only sender gone, the queue ends once what was handed over has been taken.
    const auto stop_handing = [&entry] {
        std::lock_guard lock(entry.meanwhile_mutex);
        entry.meanwhile.reset();
    };
    std::deque<UnifiedOrderUpdate> waiting;
    auto carry_out = [&]() -> Awaitable<void> {
        co_await std::move(request);
        stop_handing();
    };
    auto handle_meanwhile = [&]() -> Awaitable<void> {
        for (;;) {
            auto next = co_await taken.recv();
            if (!next) co_return;
            if (!*next) {
                co_await release(entry, waiting);
                continue;
            }
            auto* update = std::get_if<UnifiedOrderUpdate>(&**next);
            if (update != nullptr && waits(entry, waiting, *update)) {
                waiting.push_back(std::move(*update));
            } else {
                co_await take(entry, std::move(**next));
            }
        }
    };
    std::exception_ptr failed;
    try {
        auto carrying = carry_out();
        auto handling = handle_meanwhile();
        co_await (std::move(carrying) && std::move(handling));
    } catch (const boost::system::system_error& error) {
        stop_handing();
        if (error.code() == boost::asio::error::operation_aborted) throw;
        failed = std::current_exception();
    } catch (...) {
        stop_handing();
        failed = std::current_exception();
    }
    // What the request's failure left unhandled is handled still: the follower's books take every update.
    std::vector<WaitingRequest> due;
    while (auto left = taken.try_recv()) {
        if (!*left) continue;
        if (auto* update = std::get_if<UnifiedOrderUpdate>(&**left)) {
            waiting.push_back(std::move(*update));
        } else {
            due.push_back(std::get<WaitingRequest>(std::move(**left)));
        }
    }
    for (UnifiedOrderUpdate& update : waiting) co_await handle_order_update(entry, std::move(update));
    for (WaitingRequest& request : due) co_await send_again(entry, std::move(request));
    if (failed) std::rethrow_exception(failed);
}

Awaitable<bool> updates_handled(FollowerEntry& entry, std::chrono::steady_clock::duration limit) {
    const std::uint64_t published = entry.follower->order_updates_published();
    auto counted = entry.updates_counted.subscribe();
    {
        std::lock_guard lock(entry.meanwhile_mutex);
        if (entry.meanwhile) (void)entry.meanwhile->send(std::nullopt);
    }
    auto reaching = [&]() -> Awaitable<void> {
        while (entry.updates_handled.load() < published) {
            auto next = co_await counted.recv();
            if (!next && next.error().kind == platform::async::RecvError::Kind::Closed) co_return;
        }
    };
    auto waiting = platform::async::timeout(limit, reaching());
    (void)co_await std::move(waiting);
    co_return entry.updates_handled.load() >= published;
}

Awaitable<std::optional<std::string>> settle_books(FollowerEntry& entry, const zq_core::domain::CurrencyPair& symbol,
                                                   bool ask_again) {
    if (!entry.follower->stream_behind()) co_return std::nullopt;
    KN_LOG_INFO(log_target,
                "{}The follower's order stream is down, or has not read yet what it missed: what its orders of {} did "
                "meanwhile is asked of the exchange",
                entry.prefix, platform::text::display(symbol));
    auto asking = entry.follower->catch_up(symbol, ask_again);
    auto asked = co_await std::move(asking);
    if (!asked) co_return std::move(asked.error());
    auto handling = updates_handled(entry);
    if (const bool handled = co_await std::move(handling); !handled) {
        co_return "its order updates were not all handled within " + std::to_string(kBooksLimit.count()) + "s";
    }
    co_return std::nullopt;
}

}  // namespace kestrelon::server
