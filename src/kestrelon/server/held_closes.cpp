#include "kestrelon/server/held_closes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kestrelon/server/log_targets.h"
#include "kestrelon/server/order_handling.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace kestrelon::server {

namespace {

using platform::async::Awaitable;

bool same_position(const runtime::request::Close& a, const runtime::request::Close& b) {
    return a.symbol == b.symbol && a.order_side == b.order_side;
}

// Holds `close` back: why its books could not be read said once, when it is first held (`again`: it was held
// before, and is still).
void hold(FollowerEntry& entry, runtime::request::Close close, std::string why, bool again) {
    const std::string what = leaders_close_text(close);
    if (again) {
        KN_LOG_DEBUG(log_target, "{}{} is still held back: {}", entry.prefix, what, why);
    } else if (entry.follower->stream_down()) {
        KN_LOG_WARN(log_target,
                    "{}{} is held back: the follower's order stream is down, and what its orders did meanwhile could "
                    "not be asked of the exchange ({}), so what its copies hold is not known; it is sent once that "
                    "can be read",
                    entry.prefix, what, why);
    } else {
        KN_LOG_WARN(log_target,
                    "{}{} is held back: the follower's order stream is up again, but the reads of what it missed "
                    "were refused ({}), so what its copies hold is not known; it is sent once they succeed",
                    entry.prefix, what, why);
    }
    // A close held anew starts the follower's asking over; one held again keeps its waits, which double.
    if (!again && entry.held_closes.empty()) {
        const auto now = std::chrono::steady_clock::now();
        entry.held_ask_wait = entry.held_times.first_ask;
        entry.held_ask_at = now + entry.held_ask_wait;
        entry.held_look_at = now + entry.held_times.look;
    }
    entry.held_closes.push_back(HeldClose{std::move(close), std::move(why)});
}

// The close sent, or held back again; `again`: it was held before.
Awaitable<void> carry_out(FollowerEntry& entry, runtime::request::Close close, bool again) {
    const bool behind = entry.follower->stream_behind();
    if (behind) {
        if (auto unread = co_await settle_books(entry, close.symbol)) {
            // What the copies hold is not known while it is held: an exit of a whole copy could sell more than that,
            // of the account's own coins.
            const zq_core::domain::CurrencyPair symbol = close.symbol;
            const zq_core::domain::OrderSide side = close.order_side;
            hold(entry, std::move(close), std::move(*unread), again);
            auto cancelling = entry.follower->cancel_unverified_exits(symbol, side);
            co_await std::move(cancelling);
            co_return;
        }
    }
    if (again) {
        KN_LOG_INFO(log_target, "{}{}, held back, is sent now: what its copies hold can be read", entry.prefix,
                    leaders_close_text(close));
    }
    const zq_core::domain::CurrencyPair symbol = close.symbol;
    const zq_core::domain::OrderSide side = close.order_side;
    auto response = co_await entry.follower->dispatch(runtime::StrategyRequest(std::move(close)));
    {
        // What its resting copies of that side fill from now on, this close has not reached.
        std::lock_guard copies(entry.copies_mutex);
        entry.copies.closed(symbol, side);
    }
    if (behind) {
        // What it could not read of the close is read by the stream's recovery once it is back.
        const auto unread = co_await settle_books(entry, symbol);
        (void)unread;
    }
    KN_LOG_INFO(log_target, "{}Completed strategy request: {}", entry.prefix, platform::text::debug(response));
}

// The held closes of `symbol` (all: none), taken out.
std::vector<HeldClose> take_held(FollowerEntry& entry, const std::optional<zq_core::domain::CurrencyPair>& symbol) {
    std::vector<HeldClose> taken;
    std::erase_if(entry.held_closes, [&](HeldClose& held) {
        if (symbol && held.close.symbol != *symbol) return false;
        taken.push_back(std::move(held));
        return true;
    });
    return taken;
}

}  // namespace

Awaitable<void> carry_out_close(FollowerEntry& entry, runtime::request::Close close) {
    // A close of the same side still held goes out with this one.
    std::erase_if(entry.held_closes, [&](const HeldClose& held) {
        if (!same_position(held.close, close)) return false;
        close.quantity += held.close.quantity;
        return true;
    });
    co_await carry_out(entry, std::move(close), false);
}

std::optional<std::chrono::steady_clock::time_point> next_held_close_look(const FollowerEntry& entry) {
    if (entry.held_closes.empty()) return std::nullopt;
    return entry.held_look_at;
}

Awaitable<void> retry_held_closes(FollowerEntry& entry) {
    if (entry.held_closes.empty()) co_return;
    const auto now = std::chrono::steady_clock::now();
    entry.held_look_at = now + entry.held_times.look;
    // Once the stream's recovery has read what it missed the books are the exchange's; before, the follower asks
    // itself now and then.
    if (entry.follower->stream_behind()) {
        if (now < entry.held_ask_at) co_return;
        entry.held_ask_wait = std::min(entry.held_ask_wait * 2, entry.held_times.last_ask);
        entry.held_ask_at = now + entry.held_ask_wait;
    }
    std::vector<HeldClose> held_closes = take_held(entry, std::nullopt);
    for (HeldClose& held : held_closes) co_await carry_out(entry, std::move(held.close), true);
}

Awaitable<void> give_up_held_closes(FollowerEntry& entry, std::optional<zq_core::domain::CurrencyPair> symbol,
                                    std::string_view when, bool try_first) {
    if (try_first) {
        std::vector<HeldClose> tried = take_held(entry, symbol);
        for (HeldClose& held : tried) co_await carry_out(entry, std::move(held.close), true);
    }
    std::vector<HeldClose> unsent = take_held(entry, symbol);
    for (HeldClose& held : unsent) {
        std::vector<zq_core::domain::CurrencyPair> symbols(1, held.close.symbol);
        auto positions = co_await entry.follower->open_positions(std::move(symbols));
        const std::string why = "what its copies hold could not be read (" + held.why + ") " + std::string(when);
        // Books not read from the exchange since the stream fell behind are what the follower believes, no more.
        say_close_unsent(entry.prefix, leaders_close_text(held.close), why,
                         holding_text(positions, held.close.order_side, held.close.symbol),
                         !entry.follower->stream_behind());
    }
}

}  // namespace kestrelon::server
