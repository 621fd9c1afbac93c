#include "kestrelon/server/wind_down.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/server/guarded.h"
#include "kestrelon/server/log_targets.h"
#include "kestrelon/server/order_handling.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"

namespace kestrelon::server {

namespace {

using platform::async::Awaitable;

// An order the wind-down cancelled or placed, until its end has been handled.
struct Followed {
    std::string exchange_order_id;  // empty for a close whose placement did not answer
    std::string client_order_id;    // empty for an order listed by its exchange id alone
    zq_core::domain::CurrencyPair symbol;
    std::string told;  // what the exchange told when it was last asked

    const std::string& shown() const { return exchange_order_id.empty() ? client_order_id : exchange_order_id; }
    bool ended_by(const OrderEnd& end) const {
        return (!exchange_order_id.empty() && end.exchange_order_id == exchange_order_id) ||
               (!client_order_id.empty() && end.client_order_id == client_order_id);
    }
    zq_core::domain::OrderId id() const {
        if (exchange_order_id.empty()) return zq_core::domain::ClientOrderId(client_order_id);
        return zq_core::domain::ExchangeOrderId(exchange_order_id);
    }
};

// ["close-1", "o-1"]: the orders' ids, sorted.
std::string shown_ids(const std::vector<Followed>& orders) {
    std::vector<std::string> ids;
    for (const Followed& order : orders) ids.push_back(order.shown());
    std::ranges::sort(ids);
    return platform::text::debug(ids);
}

// The ends the follower's order-update loop has handled since the wind-down began.
using Handled = std::vector<OrderEnd>;

// Until the order-update loop has handled the end of each of `pending` (those it has are taken out), for at most
// `limit`; true once none is left. Every end read is kept in `handled`, so that a later wait finds the ends that came
// while it did not read.
Awaitable<bool> handled_within(FollowerEntry& entry, std::vector<Followed>& pending, Handled& handled,
                               std::chrono::steady_clock::duration limit) {
    for (const OrderEnd& end : handled) {
        std::erase_if(pending, [&](const Followed& order) { return order.ended_by(end); });
    }
    auto reading = [&]() -> Awaitable<void> {
        while (!pending.empty()) {
            auto next = co_await entry.handled.second.recv();
            if (!next) co_return;
            std::erase_if(pending, [&](const Followed& order) { return order.ended_by(*next); });
            handled.push_back(std::move(*next));
        }
    };
    auto read_all = reading();
    auto timed = platform::async::timeout(limit, std::move(read_all));
    (void)co_await std::move(timed);
    co_return pending.empty();
}

// What the exchange tells of an order asked.
std::string told_text(const FollowerResult<trader::FollowedOrder>& told) {
    if (!told) return "asking failed: " + told.error();
    switch (*told) {
        case trader::FollowedOrder::Ended: return "ended";
        case trader::FollowedOrder::Open: return "still open";
        case trader::FollowedOrder::Unknown: return "not listed";
    }
    return "not listed";
}

// Waits for the ends of `pending`; what the stream has not told within `limit` is asked of the exchange, whose
// answers reach the order updates as the stream's would, up to kEndLookups times.
Awaitable<void> await_ends(FollowerEntry& entry, std::vector<Followed> pending, Handled& handled,
                           std::chrono::steady_clock::duration limit) {
    if (co_await handled_within(entry, pending, handled, limit)) co_return;
    KN_LOG_INFO(log_target,
                "{}The order stream of the stopped follower told no end of orders {} within {}: they are asked of the "
                "exchange",
                entry.prefix, shown_ids(pending), platform::text::duration_debug(limit));
    for (int asked = 1; asked <= kEndLookups; ++asked) {
        for (Followed& order : pending) {
            auto told = co_await entry.follower->follow_order(order.id(), order.symbol);
            order.told = told_text(told);
        }
        if (co_await handled_within(entry, pending, handled, limit)) co_return;
    }
    std::ranges::sort(pending, {}, &Followed::shown);
    std::string told;
    for (const Followed& order : pending) told += (told.empty() ? "" : ", ") + order.shown() + ": " + order.told;
    KN_LOG_WARN(log_target,
                "{}The ends of orders {} of the stopped follower are not known: its order stream told none within {}, "
                "and the exchange, asked {} times, told {}; closing it: see on the account what they did",
                entry.prefix, shown_ids(pending), platform::text::duration_debug(limit), kEndLookups, told);
}

// What the follower that left the table cancelled on its account, and what it could not.
struct Cancelled {
    std::vector<Followed> done;
    std::vector<std::string> failed;  // "<id> (<symbol>): <why>"
};

// Cancels `order`, one line saying what came of it: `whose` names the follower there ("the stopped follower", "the
// deleted follower's copies").
Awaitable<void> cancel_one(FollowerEntry& entry, OpenOrder order, std::string_view whose, Cancelled& cancelled) {
    const std::string& id = order.order_id.empty() ? order.client_order_id : order.order_id;
    const std::string shown = id + " (" + platform::text::display(order.symbol) + ")";
    const std::string_view what = order.exit ? "the exit " : "order ";
    auto cancelling = entry.follower->cancel_order(order);
    auto done = co_await std::move(cancelling);
    if (done) {
        KN_LOG_INFO(log_target, "{}Cancelled {}{} of {}", entry.prefix, what, shown, whose);
        cancelled.done.push_back(Followed{order.order_id, order.client_order_id, order.symbol, {}});
    } else {
        KN_LOG_ERROR(log_target, "{}Failed to cancel {}{} of {}: {}", entry.prefix, what, shown, whose, done.error());
        cancelled.failed.push_back(shown + ": " + done.error());
    }
}

// When the account's open orders could not be listed (`why`, once asked again as far as a cancel is sent again): the
// follower's own orders on its symbols that its trader knows as open (with `exits_only`, its copies' exits alone)
// are cancelled by their ids (`whose` ends their lines), and one ERROR names the follower (`follower`) and each of its
// own that it could not cancel, and says that what it does not know of (an exit whose record its order stream did not
// tell) may rest there too.
Awaitable<Cancelled> cancel_known(FollowerEntry& entry, std::string_view follower, std::string_view whose,
                                  std::string_view why, bool exits_only) {
    Cancelled cancelled;
    for (const UnfinishedOrder& known : entry.follower->unfinished_orders()) {
        if ((exits_only && !known.exit) || std::ranges::find(entry.symbols, known.symbol) == entry.symbols.end()) {
            continue;
        }
        OpenOrder order{known.exchange_order_id, known.symbol, known.exit, known.client_order_id};
        co_await cancel_one(entry, std::move(order), whose, cancelled);
    }
    std::ranges::sort(cancelled.failed);
    const std::string kind = exits_only ? "exits" : "orders";
    std::string said = cancelled.done.empty()
                           ? "it knew of no open " + kind + " of its own there"
                           : "its " + kind + " " + shown_ids(cancelled.done) + " were cancelled by their ids";
    if (!cancelled.failed.empty()) {
        said += ", and its " + kind + " " + platform::text::debug(cancelled.failed) +
                " could not be cancelled: cancel them on the account";
    }
    KN_LOG_ERROR(log_target,
                 "{}Failed to list the open orders of {}: {}; {}; any other {} of its own that may rest there (an "
                 "exit whose record its order stream did not tell) is not known to it: see on the account",
                 entry.prefix, follower, why, said, exits_only ? "exit" : "order");
    co_return cancelled;
}

// Cancels the stopped follower's own open orders on the symbols it traded; the orders it cancels are added to
// `acted_on`. The orders listed, none when the list failed (its orders known as open are then cancelled by their ids).
Awaitable<std::optional<std::vector<OpenOrder>>> cancel_open_orders(FollowerEntry& entry,
                                                                    std::vector<Followed>& acted_on) {
    constexpr std::string_view whose = "the stopped follower";
    auto listing = entry.follower->open_orders_after_leaving(entry.symbols);
    auto orders = co_await std::move(listing);
    Cancelled cancelled;
    if (!orders) {
        auto known = cancel_known(entry, whose, whose, orders.error(), false);
        cancelled = co_await std::move(known);
    } else {
        for (auto& order : *orders) co_await cancel_one(entry, order, whose, cancelled);
    }
    acted_on.insert(acted_on.end(), cancelled.done.begin(), cancelled.done.end());
    if (!orders) co_return std::nullopt;
    co_return std::move(*orders);
}

// The follower's orders its trader believes unfinished that the account no longer lists as open (`listed`) ended
// without its order stream telling it (their pushes lost in an outage): each is asked of the exchange, and what is
// told waited for (at most `limit`) until the order-update loop has booked it, so that the close sends what the copies
// hold with those fills. Not under the follower's lock: the loop takes it to book them.
Awaitable<void> learn_unseen_ends(FollowerEntry& entry, const std::vector<OpenOrder>& listed, Handled& handled,
                                  std::chrono::steady_clock::duration limit) {
    std::vector<Followed> unseen;
    for (const UnfinishedOrder& order : entry.follower->unfinished_orders()) {
        const bool open = std::ranges::any_of(listed, [&](const OpenOrder& open_order) {
            return !order.exchange_order_id.empty() && open_order.order_id == order.exchange_order_id;
        });
        if (!open) unseen.push_back(Followed{order.exchange_order_id, order.client_order_id, order.symbol, {}});
    }
    if (unseen.empty()) co_return;
    KN_LOG_INFO(log_target,
                "{}The orders {} of the stopped follower are no longer open on the account, though its order stream "
                "told no end of them: they are asked of the exchange before its position is closed",
                entry.prefix, shown_ids(unseen));
    std::vector<Followed> told_ended;
    for (Followed& order : unseen) {
        auto told = co_await entry.follower->follow_order(order.id(), order.symbol);
        if (told && *told == trader::FollowedOrder::Ended) told_ended.push_back(order);
    }
    (void)co_await handled_within(entry, told_ended, handled, limit);
}

// While the stopped follower's order stream is behind its account, what its orders did meanwhile on each symbol it
// traded (its copies' fills, the fills of their exits, listed or gone from the account, and of those it cancelled) is
// asked of the exchange and booked before its position is closed (settle_books): the symbols whose answers could not
// be read, with why. Not under the follower's lock: the order-update loop takes it to book them.
Awaitable<std::vector<std::pair<zq_core::domain::CurrencyPair, std::string>>> settle_symbols(FollowerEntry& entry) {
    std::vector<std::pair<zq_core::domain::CurrencyPair, std::string>> unread;
    for (const zq_core::domain::CurrencyPair& symbol : entry.symbols) {
        auto settling = settle_books(entry, symbol);
        if (auto failed = co_await std::move(settling)) unread.emplace_back(symbol, std::move(*failed));
    }
    co_return unread;
}

// Closes what the stopped follower's copies hold on the symbols it traded, but on those whose books could not be
// settled from the exchange (`unread`); the orders it places are added to `acted_on`.
Awaitable<void> close_positions(FollowerEntry& entry, std::vector<Followed>& acted_on,
                                const std::vector<std::pair<zq_core::domain::CurrencyPair, std::string>>& unread) {
    const std::string& prefix = entry.prefix;
    auto positions = co_await entry.follower->open_positions(entry.symbols);
    if (!positions) {
        KN_LOG_ERROR(log_target, "{}Failed to list the open positions of the stopped follower: {}", prefix,
                     positions.error());
        co_return;
    }
    for (auto& position : *positions) {
        const std::string shown = platform::text::display(position.symbol) + " " +
                                  std::string(zq_core::domain::name(position.side)) + " " +
                                  platform::text::float_display(position.quantity);
        const zq_core::domain::CurrencyPair symbol = position.symbol;
        const auto not_known =
            std::ranges::find(unread, symbol, &std::pair<zq_core::domain::CurrencyPair, std::string>::first);
        if (not_known != unread.end()) {
            KN_LOG_ERROR(
                log_target,
                "{}Failed to close position {} of the stopped follower: its order stream is down, and what its "
                "copies' exits filled meanwhile could not be learned ({}), so what they hold is not known",
                prefix, shown, not_known->second);
            continue;
        }
        auto closed = co_await entry.follower->close_position(position);
        if (!closed) {
            KN_LOG_ERROR(log_target, "{}Failed to close position {} of the stopped follower: {}", prefix, shown,
                         closed.error());
            continue;
        }
        if (closed->client_order_id.empty() && closed->exchange_order_id.empty()) continue;  // nothing left
        if (closed->unanswered) {
            KN_LOG_WARN(log_target,
                        "{}The close of position {} of the stopped follower may have been sent ({}): it is followed "
                        "by its client order id {} until its end is known",
                        prefix, shown, *closed->unanswered, closed->client_order_id);
        } else {
            KN_LOG_INFO(log_target, "{}Closed position {} of the stopped follower", prefix, shown);
        }
        acted_on.push_back(Followed{closed->exchange_order_id, closed->client_order_id, symbol, {}});
    }
}

}  // namespace

Awaitable<void> wind_down(std::shared_ptr<FollowerEntry> entry, std::chrono::steady_clock::duration limit) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        std::vector<Followed> acted_on;
        Handled handled;
        std::optional<std::vector<OpenOrder>> listed;
        // Behind its account, the follower's books first take what the exchange says its orders did, in the order it
        // happened: the ends its cancels push on a stream that is up again would otherwise come before the fills the
        // stream missed (an exit's fill before its copy's).
        std::vector<std::pair<zq_core::domain::CurrencyPair, std::string>> unread;
        if (entry->follower->stream_behind()) unread = co_await settle_symbols(*entry);
        {
            auto guard = co_await entry->lock.lock();
            listed = co_await cancel_open_orders(*entry, acted_on);
        }
        // Then again, for what its cancels and the stream told meanwhile; else what the stream may not have told yet
        // is what the account no longer lists.
        if (entry->follower->stream_behind()) {
            unread = co_await settle_symbols(*entry);
        } else if (listed) {
            co_await learn_unseen_ends(*entry, *listed, handled, limit);
        }
        {
            auto guard = co_await entry->lock.lock();
            co_await close_positions(*entry, acted_on, unread);
        }
        co_await await_ends(*entry, std::move(acted_on), handled, limit);
    });
    if (failure) KN_LOG_ERROR(log_target, "{}Failed to stop the follower: {}", entry->prefix, *failure);
}

Awaitable<void> settle_before_leaving(FollowerEntry& entry) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        if (entry.follower->stream_behind()) {
            const auto unread = co_await settle_symbols(entry);
            for (const auto& [symbol, why] : unread) {
                KN_LOG_WARN(log_target,
                            "{}What the deleted follower's orders of {} did while its order stream was behind could "
                            "not be asked of the exchange ({}): fills of that time may not reach the leader",
                            entry.prefix, platform::text::display(symbol), why);
            }
        }
        (void)co_await updates_handled(entry);
    });
    if (failure) KN_LOG_ERROR(log_target, "{}Failed to book what the deleted follower did: {}", entry.prefix, *failure);
}

Awaitable<void> cancel_exits(FollowerEntry& entry) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        constexpr std::string_view whose = "the deleted follower's copies";
        auto guard = co_await entry.lock.lock();
        auto listing = entry.follower->open_orders_after_leaving(entry.symbols);
        auto orders = co_await std::move(listing);
        if (!orders) {
            auto known = cancel_known(entry, "the deleted follower", whose, orders.error(), true);
            (void)co_await std::move(known);
            co_return;
        }
        Cancelled cancelled;
        for (auto& order : *orders) {
            if (order.exit) co_await cancel_one(entry, order, whose, cancelled);
        }
    });
    if (failure) {
        KN_LOG_ERROR(log_target, "{}Failed to cancel the exits of the deleted follower: {}", entry.prefix, *failure);
    }
}

}  // namespace kestrelon::server
