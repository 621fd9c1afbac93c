#include "kestrelon/server/copy_cancel.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kestrelon/server/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::server {

namespace {

constexpr std::string_view kListedCopiesLook = "copies listed open after a recovery";

platform::async::Awaitable<void> look_for_listed_copies(FollowerEntry& entry);

// The next look for a recovery of the follower's stream that lists open a copy waiting to be cancelled.
void look_later(FollowerEntry& entry) {
    WaitingRequest look;
    look.key = kListedCopiesLook;
    look.due = std::chrono::steady_clock::now() + entry.held_times.look;
    look.again = [&entry] { return look_for_listed_copies(entry); };
    entry.follower->waiting().wait(std::move(look));
}

platform::async::Awaitable<void> look_for_listed_copies(FollowerEntry& entry) {
    std::vector<zq_core::domain::CurrencyPair> symbols;
    {
        std::lock_guard copies(entry.copies_mutex);
        for (const MirroredOrders::Copy& copy : entry.copies.awaiting_show()) {
            if (std::ranges::find(symbols, copy.symbol) == symbols.end()) symbols.push_back(copy.symbol);
        }
    }
    if (symbols.empty()) co_return;  // none waits: no more looks
    const std::uint64_t recoveries = entry.follower->stream_recoveries();
    if (recoveries == entry.recoveries_seen) {
        look_later(entry);
        co_return;
    }
    entry.recoveries_seen = recoveries;
    auto listing = entry.follower->open_orders(symbols);
    auto listed = co_await std::move(listing);
    if (!listed) {
        KN_LOG_INFO(log_target,
                    "{}The open orders could not be listed after the order stream's recovery ({}): the copies "
                    "waiting to be cancelled are cancelled once they show",
                    entry.prefix, listed.error());
    } else {
        for (const OpenOrder& order : *listed) {
            if (order.client_order_id.empty()) continue;
            std::optional<MirroredOrders::Copy> copy;
            {
                std::lock_guard copies(entry.copies_mutex);
                copy = entry.copies.shown(order.client_order_id);
            }
            if (!copy) continue;
            auto cancelling =
                cancel_copy(entry, *copy,
                            "The leader's order is gone and its copy is listed open on the account after the order "
                            "stream's recovery",
                            "the leader's cancelled order");
            co_await std::move(cancelling);
        }
    }
    look_later(entry);
}

}  // namespace

platform::async::Awaitable<void> cancel_copy(FollowerEntry& entry, const MirroredOrders::Copy& copy,
                                             std::optional<std::string_view> why, std::string_view of) {
    if (why) KN_LOG_INFO(log_target, "{}{}: cancelling its copy {}", entry.prefix, *why, copy.order_id);
    // Told at once, or once a refusal that may pass has let it go out again: under the follower's lock either way.
    CopyCancelEnded ended = [&entry, copy, of = std::string(of)](FollowerResult<CancelOutcome> cancelled) {
        if (cancelled && *cancelled == CancelOutcome::Cancelled) {
            KN_LOG_INFO(log_target, "{}Cancelled the copy {} of {}", entry.prefix, copy.order_id, of);
            return;
        }
        if (cancelled && *cancelled == CancelOutcome::Ended) return;
        if (cancelled) {
            KN_LOG_INFO(log_target, "{}The copy {} is cancelled once it shows on the account", entry.prefix,
                        copy.order_id);
        } else {
            KN_LOG_ERROR(log_target, "{}Failed to cancel the copy {} ({}) of {}: {}; cancel it on the account",
                         entry.prefix, copy.order_id, platform::text::display(copy.symbol), of, cancelled.error());
        }
        {
            std::lock_guard copies(entry.copies_mutex);
            entry.copies.cancel_when_shown(copy);
        }
        look_later(entry);
    };
    auto cancelling = entry.follower->cancel_copy(copy.order_id, copy.symbol, std::move(ended));
    co_await std::move(cancelling);
}

}  // namespace kestrelon::server
