/*
 * Answers each follower call with a fixed result and without waiting on anything. The only outside
 * effect is `on_dispatch_`, run once per dispatched request. The three event channels belong to
 * the object and nothing here publishes to them; each subscription is a new receiver on one of
 * them, so its reader sees no events.
 */
#include "kestrelon/server/answering_follower.h"

#include <utility>

namespace kestrelon::server {

namespace {
// The channels carry nothing; a small capacity is enough.
constexpr std::size_t kChannelCapacity = 16;
}  // namespace

AnsweringFollower::AnsweringFollower(std::function<void()> on_dispatch)
    : on_dispatch_(std::move(on_dispatch)),
      trades_(kChannelCapacity),
      market_updates_(kChannelCapacity),
      order_updates_(kChannelCapacity) {}

Awaitable<runtime::StrategyResponse> AnsweringFollower::dispatch(runtime::StrategyRequest request) {
    // The callback is optional, and calling an empty `std::function` would throw. The answer
    // carries the request's own id, so that the two can be matched.
    if (on_dispatch_) on_dispatch_();
    co_return runtime::response::Update{runtime::id_of(request), {}};
}

Awaitable<FollowerResult<void>> AnsweringFollower::handle_order_update(zq_core::domain::UnifiedOrderUpdate) {
    co_return FollowerResult<void>{};
}

Awaitable<FollowerResult<double>> AnsweringFollower::equity() { co_return 1000.0; }

Awaitable<FollowerResult<trader::EventReceiver<records::Trade>>> AnsweringFollower::subscribe_trades() {
    co_return trades_.subscribe();
}

Awaitable<FollowerResult<trader::EventReceiver<trader::MarketUpdate>>> AnsweringFollower::subscribe_market_updates() {
    co_return market_updates_.subscribe();
}

Awaitable<FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>>
AnsweringFollower::subscribe_order_updates() {
    co_return order_updates_.subscribe();
}

// The symbols are ignored, as an empty list is right for any choice of them.
Awaitable<FollowerResult<std::vector<OpenOrder>>> AnsweringFollower::open_orders(
    std::vector<zq_core::domain::CurrencyPair>) {
    co_return std::vector<OpenOrder>{};
}

Awaitable<FollowerResult<std::vector<OpenPosition>>> AnsweringFollower::open_positions(
    std::vector<zq_core::domain::CurrencyPair>) {
    co_return std::vector<OpenPosition>{};
}

// Reports success for whatever order it is given, although `open_orders` never lists one to
// cancel.
Awaitable<FollowerResult<CancelOutcome>> AnsweringFollower::cancel_order(OpenOrder) {
    co_return CancelOutcome::Cancelled;
}

// Nothing is open on its account: never called by the hub.
Awaitable<FollowerResult<ClosingOrder>> AnsweringFollower::close_position(OpenPosition) {
    // The one call that answers with an error, since there is no closing order to return.
    co_return std::unexpected("No position is open");
}

// It places nothing: no order of it is to be followed.
Awaitable<FollowerResult<trader::FollowedOrder>> AnsweringFollower::follow_order(zq_core::domain::OrderId,
                                                                                 zq_core::domain::CurrencyPair) {
    co_return trader::FollowedOrder::Unknown;
}

}  // namespace kestrelon::server
