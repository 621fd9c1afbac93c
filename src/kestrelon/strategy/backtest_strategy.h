#pragma once

// The strategy of a backtest, always over the local trader. It opens a position with an entry that carries its
// take-profit and stop-loss to the local trader (which books them as the entry fills), and drives the
// permutations: it closes each permutation's performance record, starts new permutations and writes
// "performance.json" at the end.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/strategy/common.h"
#include "kestrelon/strategy/strategy.h"

namespace kestrelon::strategy {

using records::BacktestStrategyParams;

class BacktestStrategy final : public Strategy {
public:
    BacktestStrategy(std::shared_ptr<StatefulTrader> trader, BacktestStrategyParams params);
    BacktestStrategy(std::shared_ptr<StatefulTrader> trader, NotificationHandle notification,
                     BacktestStrategyParams params);

    void write_debug(std::string& out) const override;

    Awaitable<StrategyResult<void>> init() override;
    Awaitable<StrategyResult<void>> update(utils::DataRow row, CurrencyPair symbol) override;
    std::optional<StrategyResult<void>> update_now(const utils::DataRow& row, const CurrencyPair& symbol) override;
    bool never_waits() const override;
    Awaitable<StrategyResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;
    // Take-profit and stop-loss passed here are dropped: only `open` gives an entry its exits.
    Awaitable<StrategyResult<OrderResponse>> market_order(OrderParams params, std::optional<double> take_profit,
                                                          std::optional<double> stop_loss) override;
    Awaitable<StrategyResult<OrderResponse>> limit_order(OrderParams params, std::optional<double> take_profit,
                                                         std::optional<double> stop_loss) override;
    Awaitable<StrategyResult<OrderResponse>> stop_order(OrderParams params) override;

    // The entry, market or limit, with its take-profit and stop-loss: each fill of the entry brings a reduce-only
    // limit order at the take-profit and a reduce-only stop order at the stop-loss for the quantity filled, the
    // first fill of either ending the other. Answers with the entry's response.
    Awaitable<StrategyResult<OrderResponse>> open(OrderSide side, double quantity, std::optional<double> limit,
                                                  std::optional<double> take_profit, std::optional<double> stop_loss,
                                                  CurrencyPair symbol) override;
    Awaitable<StrategyResult<OrderResponse>> order(OrderParams params) override;
    Awaitable<StrategyResult<OrderResponse>> cancel(std::string order_id, CurrencyPair symbol) override;
    Awaitable<StrategyResult<void>> close(OrderSide side, double quantity, CurrencyPair symbol) override;
    // The four operations above, which the coroutines carry out the same way: the local trader never waits.
    std::optional<StrategyResult<OrderResponse>> open_now(OrderSide side, double quantity, std::optional<double> limit,
                                                          std::optional<double> take_profit,
                                                          std::optional<double> stop_loss,
                                                          const CurrencyPair& symbol) override;
    std::optional<StrategyResult<OrderResponse>> order_now(const OrderParams& params) override;
    std::optional<StrategyResult<OrderResponse>> cancel_now(std::string order_id, CurrencyPair symbol) override;
    std::optional<StrategyResult<void>> close_now(OrderSide side, double quantity, const CurrencyPair& symbol) override;
    Answer<double> get_current_price(const CurrencyPair& symbol) override;
    Awaitable<StrategyResult<double>> get_current_available_balance(CurrencyPair symbol) override;
    Answer<Position> position(const CurrencyPair& symbol) override;

    // Gives the current permutation's record the trader's trades and resets the trader for the next replay (the
    // orders still open are cancelled, each announced). The records made so far are then those of finished passes.
    StrategyResult<void> update_backtest_performance() override;
    // Appends a new performance record; the run replays its data once more when this succeeds. An id that a
    // record of the run has already is refused, naming it.
    StrategyResult<void> continue_permutation(std::string permutation_id,
                                              std::optional<std::string> permutation_params) override;
    // Writes the records of the finished passes to the run's own file and "performance.json" at `place`
    // (statistics::write_run_records): at the end of a run all of them; after a failure or a stop, a record appended
    // for a pass that did not reach its end is left out.
    StrategyResult<statistics::RecordsWritten> write_backtest_result(const statistics::RecordsPlace& place,
                                                                     const statistics::CandleCoverage& candles,
                                                                     const statistics::RunStopped& stopped) override;

    const StatefulTrader& trader() const override { return *trader_; }
    StatefulTrader& trader_mut() override { return *trader_; }

    const BacktestStrategyParams& params() const { return params_; }

private:
    StrategyResult<OrderResponse> place_now(StrategyResult<zq_core::domain::OrderRequest> request);
    StrategyResult<OrderResponse> order_at_once(const OrderParams& params);

    std::shared_ptr<StatefulTrader> trader_;
    NotificationHandle notification_;
    BacktestStrategyParams params_;
    std::size_t finished_records_ = 0;    // the leading records of the trader's permutations whose pass has ended
    common::UnpricedSaid unpriced_said_;  // in this run
};

}  // namespace kestrelon::strategy
