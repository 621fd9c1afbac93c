#pragma once

// A follower that trades nowhere: every mirrored request is answered at once, its equity is 1000, nothing is
// open on its account, and its event channels stay silent. For the module's testing entry (an HTTP API whose
// followers need no exchange) and for benchmarks that measure the hub alone.

#include <functional>

#include "kestrelon/server/follower.h"

namespace kestrelon::server {

class AnsweringFollower final : public Follower {
public:
    // `on_dispatch`, when given, runs as each request arrives, before it is answered.
    explicit AnsweringFollower(std::function<void()> on_dispatch = {});

    Awaitable<runtime::StrategyResponse> dispatch(runtime::StrategyRequest request) override;
    std::optional<double> last_price(const zq_core::domain::CurrencyPair&) override { return std::nullopt; }
    Awaitable<FollowerResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;
    Awaitable<FollowerResult<double>> equity() override;
    void record_drawdown(double) override {}
    [[nodiscard]] double drawdown() const override { return 0; }
    Awaitable<FollowerResult<trader::EventReceiver<records::Trade>>> subscribe_trades() override;
    Awaitable<FollowerResult<trader::EventReceiver<trader::MarketUpdate>>> subscribe_market_updates() override;
    Awaitable<FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>> subscribe_order_updates()
        override;
    Awaitable<FollowerResult<std::vector<OpenOrder>>> open_orders(
        std::vector<zq_core::domain::CurrencyPair> symbols) override;
    Awaitable<FollowerResult<std::vector<OpenPosition>>> open_positions(
        std::vector<zq_core::domain::CurrencyPair> symbols) override;
    Awaitable<FollowerResult<CancelOutcome>> cancel_order(OpenOrder order) override;
    Awaitable<FollowerResult<ClosingOrder>> close_position(OpenPosition position) override;
    Awaitable<FollowerResult<trader::FollowedOrder>> follow_order(zq_core::domain::OrderId order,
                                                                  zq_core::domain::CurrencyPair symbol) override;
    Awaitable<void> close() override { co_return; }

private:
    std::function<void()> on_dispatch_;
    trader::EventChannel<records::Trade> trades_;
    trader::EventChannel<trader::MarketUpdate> market_updates_;
    trader::EventChannel<zq_core::domain::UnifiedOrderUpdate> order_updates_;
};

}  // namespace kestrelon::server
