/*
 * Declares a strategy that keeps hardly any state and leaves the work to the trader it shares and
 * to the order module. An instance comes from one of two factories, which differ in whether `init`
 * is awaited and whether a notification can be given. After that, requests arrive through the
 * `Strategy` interface; those that may wait return awaitables, while price, position and the
 * refusals answer directly.
 */
#pragma once

// The strategy of every run that is not a backtest (live, testnet, paper) and of every copy-trading follower,
// over any stateful trader. Orders go through the shared order module with take-profit and stop-loss
// attached; the three backtest operations are refused.

#include <memory>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/strategy/common.h"
#include "kestrelon/strategy/strategy.h"

namespace kestrelon::strategy {

using records::LiveStrategyParams;

// Leaves `never_waits` and the `_now` variants at their defaults, false and none, so callers have
// to await the operations here instead of running them to their end on their own thread.
class LiveStrategy final : public Strategy {
public:
    // Makes the strategy and awaits its `init`; fails with init's error.
    static Awaitable<StrategyResult<std::unique_ptr<LiveStrategy>>> create(std::shared_ptr<StatefulTrader> trader,
                                                                           LiveStrategyParams params);
    // Makes the strategy at once, without calling `init`.
    static std::unique_ptr<LiveStrategy> new_with_notification(std::shared_ptr<StatefulTrader> trader,
                                                               NotificationHandle notification,
                                                               LiveStrategyParams params);

    void write_debug(std::string& out) const override;

    Awaitable<StrategyResult<void>> init() override;
    Awaitable<StrategyResult<void>> update(utils::DataRow row, CurrencyPair symbol) override;
    Awaitable<StrategyResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;
    Awaitable<StrategyResult<OrderResponse>> market_order(OrderParams params, std::optional<double> take_profit,
                                                          std::optional<double> stop_loss) override;
    Awaitable<StrategyResult<OrderResponse>> limit_order(OrderParams params, std::optional<double> take_profit,
                                                         std::optional<double> stop_loss) override;
    Awaitable<StrategyResult<OrderResponse>> stop_order(OrderParams params) override;
    Awaitable<StrategyResult<OrderResponse>> open(OrderSide side, double quantity, std::optional<double> limit,
                                                  std::optional<double> take_profit, std::optional<double> stop_loss,
                                                  CurrencyPair symbol) override;
    Awaitable<StrategyResult<OrderResponse>> order(OrderParams params) override;
    Awaitable<StrategyResult<OrderResponse>> cancel(std::string order_id, CurrencyPair symbol) override;
    Awaitable<StrategyResult<void>> close(OrderSide side, double quantity, CurrencyPair symbol) override;
    // Not const, because the lookup works with `unpriced_said_`.
    Answer<double> get_current_price(const CurrencyPair& symbol) override;
    Awaitable<StrategyResult<double>> get_current_available_balance(CurrencyPair symbol) override;
    Answer<Position> position(const CurrencyPair& symbol) override;
    StrategyResult<void> update_backtest_performance() override;
    StrategyResult<void> continue_permutation(std::string permutation_id,
                                              std::optional<std::string> permutation_params) override;
    StrategyResult<statistics::RecordsWritten> write_backtest_result(const statistics::RecordsPlace& place,
                                                                     const statistics::CandleCoverage& candles,
                                                                     const statistics::RunStopped& stopped) override;

    // Both accessors hand out a reference without a share of ownership; it stays valid only while
    // this strategy or another holder keeps the trader alive.
    const StatefulTrader& trader() const override { return *trader_; }
    StatefulTrader& trader_mut() override { return *trader_; }

    const LiveStrategyParams& params() const { return params_; }

private:
    // Private, so that instances are made through the factories and are owned by a `unique_ptr`
    // from the start.
    LiveStrategy(std::shared_ptr<StatefulTrader> trader, NotificationHandle notification, LiveStrategyParams params);

    // Set once at construction and never replaced. Ownership is shared, so the trader can outlive
    // the strategy, and other holders may change its state between two calls.
    std::shared_ptr<StatefulTrader> trader_;
    // May be null. It is read only for the debug text; no operation here sends anything through
    // it.
    NotificationHandle notification_;
    // Fixed after construction. `close` derives the account prefix and the follower flag from it
    // on each call.
    LiveStrategyParams params_;
    // Handed to the order module by `get_current_price`, and kept here so that it lives as long as
    // the strategy.
    common::UnpricedSaid unpriced_said_;
};

}  // namespace kestrelon::strategy
