/*
 * Words the log lines about a follower's holdings and unsent closes, and gives bodies to the
 * `Follower` operations that have a default. The text functions work from their arguments alone
 * and ask no follower. The defaults rest on the virtual `dispatch` and `open_orders`, and send or
 * ask once, with no retry of their own.
 */
#include "kestrelon/server/follower.h"

#include <utility>

#include "kestrelon/server/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"

namespace kestrelon::server {

std::string holding_text(const FollowerResult<std::vector<OpenPosition>>& held, zq_core::domain::OrderSide side,
                         const zq_core::domain::CurrencyPair& symbol) {
    if (!held) return "what the follower holds of its copies is not known (" + held.error() + ")";
    double quantity = 0.0;
    for (const OpenPosition& position : *held) {
        // Entries of the same symbol and side add up: longs of 0.5 and 0.25 beside a short of 1
        // give 0.75 for Buy. With no match the text states a holding of 0.
        if (position.symbol == symbol && position.side == side) quantity += position.quantity;
    }
    return "the follower holds " + platform::text::float_display(quantity) + " " + platform::text::display(symbol) +
           (side == zq_core::domain::OrderSide::Buy ? " long" : " short") + " of its copies";
}

// `order_side` is read as the side of the position, not of the order that closes it: Buy gives
// "long".
std::string leaders_close_text(const runtime::request::Close& close) {
    return std::string("The leader's close of the ") +
           (close.order_side == zq_core::domain::OrderSide::Buy ? "long " : "short ") +
           platform::text::display(close.symbol) + " position (" + platform::text::float_display(close.quantity) + ")";
}

void say_close_unsent(std::string_view prefix, std::string_view what, std::string_view why, std::string_view holding,
                      bool verified) {
    // Only a verified holding may be given as the amount to close.
    if (verified) {
        KN_LOG_ERROR(log_target, "{}{} was not sent: {}; {}, which the leader closed: close it on the account", prefix,
                     what, why, holding);
        return;
    }
    KN_LOG_ERROR(log_target,
                 "{}{} was not sent: {}; {} by its books, which are not verified while its order stream is behind: see "
                 "on the account what its copies hold of what the leader closed, and close that",
                 prefix, what, why, holding);
}

Awaitable<void> Follower::cancel_copy(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                      CopyCancelEnded ended) {
    runtime::StrategyRequest cancel =
        runtime::request::Cancel{platform::text::Uuid::new_v4(), std::move(client_order_id), std::move(symbol)};
    auto dispatching = dispatch(std::move(cancel));
    auto response = co_await std::move(dispatching);
    // Null when `dispatch` answered with another kind of response. Each of the three branches
    // calls `ended` once; a refusal is passed on as its text, never as `Ended` or `Unknown`.
    const auto* answer = std::get_if<runtime::response::Cancel>(&response);
    if (answer == nullptr) {
        ended(std::unexpected(std::string("the cancel was not answered as one")));
    } else if (!answer->response) {
        ended(std::unexpected(answer->response.error()));
    } else {
        ended(CancelOutcome::Cancelled);
    }
}

Awaitable<runtime::StrategyResponse> Follower::copy(runtime::StrategyRequest request,
                                                    std::chrono::steady_clock::time_point due) {
    (void)due;
    co_return co_await dispatch(std::move(request));
}

Awaitable<FollowerResult<std::vector<OpenOrder>>> Follower::open_orders_after_leaving(
    std::vector<zq_core::domain::CurrencyPair> symbols, WithoutTheList first_refused) {
    auto listing = open_orders(std::move(symbols));
    auto listed = co_await std::move(listing);
    // An empty `first_refused` is skipped, since calling an empty std::function throws. Otherwise
    // it has finished before the caller sees the failure.
    if (!listed && first_refused) co_await first_refused();
    co_return listed;
}

}  // namespace kestrelon::server
