#include "kestrelon/server/wind_down.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/server/guarded.h"
#include "kestrelon/server/log_targets.h"
#include "kestrelon/server/order_handling.h"
#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"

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

// What the follower that left the table cancelled on its account, what had ended already (or was not known to the
// exchange), and what it could not cancel.
struct Cancelled {
    std::vector<Followed> done;
    std::vector<Followed> gone;
    std::vector<std::string> failed;  // "<id> (<symbol>): <why>"
    // Left to be cancelled once what the follower's orders did is read (after_the_books).
    std::vector<OpenOrder> later;

    bool acted_on(const OpenOrder& order) const {
        const auto same = [&](const Followed& each) {
            return (!order.order_id.empty() && each.exchange_order_id == order.order_id) ||
                   (!order.client_order_id.empty() && each.client_order_id == order.client_order_id);
        };
        const std::string shown = order.order_id.empty() ? order.client_order_id : order.order_id;
        return std::ranges::any_of(done, same) || std::ranges::any_of(gone, same) ||
               std::ranges::any_of(later, [&](const OpenOrder& each) { return each.order_id == order.order_id; }) ||
               std::ranges::any_of(failed, [&](const std::string& each) { return each.starts_with(shown + " ("); });
    }
};

// Whether the cancel of `order` waits until what the follower's orders did has been read: while its order stream is up
// again but has not read what it missed (`unsettled`), the push of an exit's cancel, with what it filled, is booked
// as it comes, and an exit whose copy's fill is not booked yet (the copy is unfinished by its books) would have that
// fill booked against no position.
bool after_the_books(const FollowerEntry& entry, const OpenOrder& order, bool unsettled) {
    if (!unsettled || !order.exit || order.parent.empty()) return false;
    return std::ranges::any_of(entry.follower->unfinished_orders(), [&](const UnfinishedOrder& each) {
        return each.opens && each.client_order_id == order.parent;
    });
}

// Cancels `order`, one line saying what came of it: `whose` names the follower there ("the stopped follower", "the
// deleted follower's copies"). One that had ended (or that the exchange does not know) is said by the follower.
Awaitable<void> cancel_one(FollowerEntry& entry, OpenOrder order, std::string_view whose, Cancelled& cancelled) {
    const std::string& id = order.order_id.empty() ? order.client_order_id : order.order_id;
    const std::string shown = id + " (" + platform::text::display(order.symbol) + ")";
    const std::string_view what = order.exit ? "the exit " : "order ";
    auto cancelling = entry.follower->cancel_order(order);
    auto done = co_await std::move(cancelling);
    if (!done) {
        KN_LOG_ERROR(log_target, "{}Failed to cancel {}{} of {}: {}", entry.prefix, what, shown, whose, done.error());
        cancelled.failed.push_back(shown + ": " + done.error());
        co_return;
    }
    Followed followed{order.order_id, order.client_order_id, order.symbol, {}};
    if (*done == CancelOutcome::Cancelled) {
        KN_LOG_INFO(log_target, "{}Cancelled {}{} of {}", entry.prefix, what, shown, whose);
        cancelled.done.push_back(std::move(followed));
    } else {
        cancelled.gone.push_back(std::move(followed));
    }
}

// Cancels `order` (cancel_one), but for one acted on already, and for one whose cancel waits for the books
// (after_the_books), left in `cancelled.later`.
Awaitable<void> cancel_unless_acted_on(FollowerEntry& entry, OpenOrder order, std::string_view whose, bool unsettled,
                                       Cancelled& cancelled) {
    if (cancelled.acted_on(order)) co_return;
    if (after_the_books(entry, order, unsettled)) {
        cancelled.later.push_back(std::move(order));
        co_return;
    }
    co_await cancel_one(entry, std::move(order), whose, cancelled);
}

// The orders of the follower's own on its symbols that its trader knows as open (with `exits_only`, its copies' exits
// alone), cancelled by their ids, but for those acted on already: what it cancels while the account's open orders
// cannot be listed.
Awaitable<void> cancel_known(FollowerEntry& entry, std::string_view whose, bool exits_only, bool unsettled,
                             Cancelled& cancelled) {
    for (const UnfinishedOrder& known : entry.follower->unfinished_orders()) {
        if ((exits_only && !known.exit) || std::ranges::find(entry.symbols, known.symbol) == entry.symbols.end()) {
            continue;
        }
        OpenOrder order{known.exchange_order_id, known.symbol, known.exit, known.client_order_id, known.parent};
        co_await cancel_unless_acted_on(entry, std::move(order), whose, unsettled, cancelled);
    }
}

// When the account's open orders could not be listed (`why`, once asked again as far as a cancel is sent again), one
// ERROR names the follower (`follower`), what it cancelled by their ids, what had ended already, each of its own that
// it could not cancel and those left to be cancelled later, and says that what it does not know of (an exit whose
// record its order stream did not tell) may rest there too.
void say_list_unread(const FollowerEntry& entry, std::string_view follower, std::string_view why, Cancelled cancelled,
                     bool exits_only) {
    std::ranges::sort(cancelled.failed);
    const std::string kind = exits_only ? "exits" : "orders";
    std::vector<std::string> said;
    if (!cancelled.done.empty()) {
        said.push_back("its " + kind + " " + shown_ids(cancelled.done) + " were cancelled by their ids");
    }
    if (!cancelled.gone.empty()) said.push_back("its " + kind + " " + shown_ids(cancelled.gone) + " had ended already");
    if (!cancelled.failed.empty()) {
        said.push_back("its " + kind + " " + platform::text::debug(cancelled.failed) +
                       " could not be cancelled: cancel them on the account");
    }
    if (!cancelled.later.empty()) {
        std::vector<std::string> later;
        for (const OpenOrder& order : cancelled.later) later.push_back(order.order_id);
        std::ranges::sort(later);
        said.push_back("its exits " + platform::text::debug(later) +
                       " are cancelled once what its orders did is read (their copies' fills are not booked yet)");
    }
    std::string text;
    for (std::size_t i = 0; i < said.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == said.size() ? ", and " : ", ") + said[i];
    }
    if (text.empty()) text = "it knew of no open " + kind + " of its own there";
    KN_LOG_ERROR(log_target,
                 "{}Failed to list the open orders of {}: {}; {}; any other {} of its own that may rest there (an "
                 "exit whose record its order stream did not tell) is not known to it: see on the account",
                 entry.prefix, follower, why, text, exits_only ? "exit" : "order");
}

// Cancels the follower's own open orders on the symbols it traded (with `exits_only`, its copies' exits alone) as
// soon as it can: those the account lists; when the list is refused, first those its trader knows as open, by their
// ids, then, once the list asked again reads, those it names besides (an exit made of a copy while the order stream
// was down), or, when it stays unread, one ERROR (say_list_unread). The list is asked without the follower's lock,
// each cancel under it; with `unsettled`, an exit whose cancel must wait for the books (after_the_books) is left in
// `cancelled.later`. The orders listed, none when the list failed.
Awaitable<std::optional<std::vector<OpenOrder>>> cancel_open_orders(FollowerEntry& entry, std::string_view follower,
                                                                    std::string_view whose, bool exits_only,
                                                                    bool unsettled, Cancelled& cancelled) {
    const auto cancel_listed = [&](std::vector<OpenOrder> orders) -> Awaitable<void> {
        auto guard = co_await entry.lock.lock();
        for (auto& order : orders) {
            if (exits_only && !order.exit) continue;
            co_await cancel_unless_acted_on(entry, std::move(order), whose, unsettled, cancelled);
        }
    };
    const Follower::WithoutTheList by_their_ids = [&]() -> Awaitable<void> {
        auto guard = co_await entry.lock.lock();
        co_await cancel_known(entry, whose, exits_only, unsettled, cancelled);
    };
    auto listing = entry.follower->open_orders_after_leaving(entry.symbols, by_their_ids);
    auto orders = co_await std::move(listing);
    if (!orders) {
        say_list_unread(entry, follower, orders.error(), cancelled, exits_only);
        co_return std::nullopt;
    }
    co_await cancel_listed(*orders);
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

// While the follower's order stream is behind its account, what its orders did meanwhile on each of `symbols` (its
// copies' fills, the fills of their exits, listed or gone from the account, and of those it cancelled) is asked of the
// exchange and booked (settle_books): once, or with `ask_again` asked again as the stream's recovery asks it, each
// wait here, cut short once the run ends. The symbols whose answers could not be read, with why. Not under the
// follower's lock: the order-update loop takes it to book them.
using Unread = std::vector<std::pair<zq_core::domain::CurrencyPair, std::string>>;
Awaitable<Unread> settle_symbols(FollowerEntry& entry, std::vector<zq_core::domain::CurrencyPair> symbols,
                                 bool ask_again) {
    const platform::async::StopToken run_ended = entry.follower->waiting().run_ended();
    Unread unread;
    for (const zq_core::domain::CurrencyPair& symbol : symbols) {
        auto settled = co_await platform::async::race(platform::async::RaceStart::InOrder,
                                                      settle_books(entry, symbol, ask_again), run_ended.wait());
        if (settled.index() == 1) {
            unread.emplace_back(symbol, "the run ended before it was read");
        } else if (auto& failed = std::get<0>(settled)) {
            unread.emplace_back(symbol, std::move(*failed));
        }
    }
    co_return unread;
}

std::vector<zq_core::domain::CurrencyPair> symbols_of(const Unread& unread) {
    std::vector<zq_core::domain::CurrencyPair> symbols;
    for (const auto& [symbol, why] : unread) symbols.push_back(symbol);
    return symbols;
}

// The ERROR of a position of `symbol` that the stopped follower cannot close, its books not settled (`why`): on each
// side, what its books hold and what its copies whose ends it was not told may have filled besides (their unfilled
// part). Nothing for a side where neither holds anything.
void say_unclosable(const FollowerEntry& entry, const std::vector<OpenPosition>& positions,
                    const zq_core::domain::CurrencyPair& symbol, const std::string& why) {
    const std::vector<UnfinishedOrder> unfinished = entry.follower->unfinished_orders();
    for (const zq_core::domain::OrderSide side : {zq_core::domain::OrderSide::Buy, zq_core::domain::OrderSide::Sell}) {
        double books = 0.0;
        for (const OpenPosition& position : positions) {
            if (position.symbol == symbol && position.side == side) books += position.quantity;
        }
        double unseen = 0.0;
        std::vector<std::string> copies;
        for (const UnfinishedOrder& order : unfinished) {
            if (!order.opens || order.symbol != symbol || order.side != side || !(order.unfilled > 0.0)) continue;
            unseen = zq_core::utils::decimal_difference(unseen, -order.unfilled);
            copies.push_back(order.client_order_id.empty() ? order.exchange_order_id : order.client_order_id);
        }
        if (!(books > 0.0) && !(unseen > 0.0)) continue;
        std::ranges::sort(copies);
        const std::string shown = platform::text::display(symbol) + " " + std::string(zq_core::domain::name(side)) +
                                  " " + (unseen > 0.0 ? "up to " : "") +
                                  platform::text::float_display(zq_core::utils::decimal_difference(books, -unseen));
        const std::string_view stream = entry.follower->stream_down()
                                            ? "its order stream is down"
                                            : "its order stream is up again but has not read what it missed";
        std::string held;
        if (unseen > 0.0) {
            held = ": its books hold " + platform::text::float_display(books) + ", and its copies " +
                   platform::text::debug(copies) + ", whose ends it was not told, may hold up to " +
                   platform::text::float_display(unseen) + " more";
        }
        KN_LOG_ERROR(log_target,
                     "{}Failed to close position {} of the stopped follower: {}, and what its {} filled meanwhile "
                     "could not be learned ({}), so what they hold is not known{}",
                     entry.prefix, shown, stream, unseen > 0.0 ? "copies and their exits" : "copies' exits", why, held);
    }
}

// Closes what the stopped follower's copies hold on the symbols it traded, but on those whose books could not be
// settled from the exchange (`unread`: one ERROR each, say_unclosable); the orders it places are added to `acted_on`.
Awaitable<void> close_positions(FollowerEntry& entry, std::vector<Followed>& acted_on, const Unread& unread) {
    const std::string& prefix = entry.prefix;
    auto positions = co_await entry.follower->open_positions(entry.symbols);
    if (!positions) {
        KN_LOG_ERROR(log_target, "{}Failed to list the open positions of the stopped follower: {}", prefix,
                     positions.error());
        co_return;
    }
    for (const auto& [symbol, why] : unread) say_unclosable(entry, *positions, symbol, why);
    for (auto& position : *positions) {
        const std::string shown = platform::text::display(position.symbol) + " " +
                                  std::string(zq_core::domain::name(position.side)) + " " +
                                  platform::text::float_display(position.quantity);
        const zq_core::domain::CurrencyPair symbol = position.symbol;
        if (std::ranges::find(unread, symbol, &Unread::value_type::first) != unread.end()) continue;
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

// The exits cancel_open_orders left to be cancelled once what the follower's orders did was read (or could not be),
// cancelled under the follower's lock.
Awaitable<void> cancel_later(FollowerEntry& entry, std::string_view whose, Cancelled& cancelled) {
    if (cancelled.later.empty()) co_return;
    auto guard = co_await entry.lock.lock();
    for (OpenOrder& order : std::exchange(cancelled.later, {})) {
        co_await cancel_one(entry, std::move(order), whose, cancelled);
    }
}

// Whether the follower's order stream is up again with what it missed not read yet, and `unread` names symbols whose
// books could not be settled.
bool unsettled(const FollowerEntry& entry, const Unread& unread) {
    return !unread.empty() && entry.follower->stream_behind() && !entry.follower->stream_down();
}

}  // namespace

Awaitable<void> wind_down(std::shared_ptr<FollowerEntry> entry, std::chrono::steady_clock::duration limit) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        constexpr std::string_view whose = "the stopped follower";
        std::vector<Followed> acted_on;
        Handled handled;
        // Behind its account, the follower's books first take what the exchange says its orders did, in the order it
        // happened: the ends its cancels push on a stream that is up again would otherwise come before the fills the
        // stream missed (an exit's fill before its copy's). Asked once: its cancels do not wait for reads refused.
        Unread unread;
        if (entry->follower->stream_behind()) unread = co_await settle_symbols(*entry, entry->symbols, false);
        Cancelled cancelled;
        auto cancelling = cancel_open_orders(*entry, whose, whose, false, unsettled(*entry, unread), cancelled);
        const std::optional<std::vector<OpenOrder>> listed = co_await std::move(cancelling);
        // Then again, for what its cancels and the stream told meanwhile, asked again while it is refused (the close
        // waits for it, nothing else does); else what the stream may not have told yet is what the account no longer
        // lists.
        if (entry->follower->stream_behind()) {
            unread = co_await settle_symbols(*entry, entry->symbols, true);
        } else if (listed) {
            co_await learn_unseen_ends(*entry, *listed, handled, limit);
        }
        co_await cancel_later(*entry, whose, cancelled);
        acted_on.insert(acted_on.end(), cancelled.done.begin(), cancelled.done.end());
        acted_on.insert(acted_on.end(), cancelled.gone.begin(), cancelled.gone.end());
        {
            auto guard = co_await entry->lock.lock();
            co_await close_positions(*entry, acted_on, unread);
        }
        co_await await_ends(*entry, std::move(acted_on), handled, limit);
    });
    if (failure) KN_LOG_ERROR(log_target, "{}Failed to stop the follower: {}", entry->prefix, *failure);
}

Awaitable<void> end_deleted(FollowerEntry& entry) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        constexpr std::string_view whose = "the deleted follower's copies";
        Unread unread;
        if (entry.follower->stream_behind()) unread = co_await settle_symbols(entry, entry.symbols, false);
        (void)co_await updates_handled(entry);
        Cancelled cancelled;
        auto cancelling =
            cancel_open_orders(entry, "the deleted follower", whose, true, unsettled(entry, unread), cancelled);
        (void)co_await std::move(cancelling);
        if (!unread.empty()) {
            unread = co_await settle_symbols(entry, symbols_of(unread), true);
            for (const auto& [symbol, why] : unread) {
                KN_LOG_WARN(log_target,
                            "{}What the deleted follower's orders of {} did while its order stream was behind could "
                            "not be asked of the exchange ({}): fills of that time may not reach the leader",
                            entry.prefix, platform::text::display(symbol), why);
            }
        }
        co_await cancel_later(entry, whose, cancelled);
        (void)co_await updates_handled(entry);
    });
    if (failure) KN_LOG_ERROR(log_target, "{}Failed to end the deleted follower: {}", entry.prefix, *failure);
}

}  // namespace kestrelon::server
