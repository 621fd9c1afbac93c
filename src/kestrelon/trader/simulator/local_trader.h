#pragma once

// The simulated trader of backtests: it books orders in per-symbol order pools, fills them against each
// candle's open, low, high and volume, keeps the balance, the trade history (from which positions
// are condensed) and the strategy's active orders, and publishes order updates, trades and active-order lists.
// How orders, partial fills and money are kept is written down in docs/local-trader.md.
//
// Every operation that changes the trader needs the caller to hold it alone for its whole length (the
// strategy-request task gives that); only the active-order list is shared with the trader's own task.
// Log target "kestrelon::trader::local_trader".

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/statistics/performance.h"
#include "kestrelon/trader/order.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/simulator/order_pool.h"
#include "kestrelon/trader/simulator/seen_ranges.h"
#include "kestrelon/trader/simulator/symbol_info_source.h"
#include "kestrelon/trader/trader_state.h"
#include "platform/async/broadcast.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {

struct ExecutionContext;

// What paces the active-order lists.
enum class ActiveOrderClock {
    // The candles' own time (a backtest): a list when the moment a candle fed closed at (market_clock.h)
    // reaches the next period boundary, the first with the first candle, the boundaries counted from its moment.
    // The moments of a replay only move forward, whatever mix of symbols and intervals it has (a candle's start
    // does not: a 5-minute candle comes after the 1-minute candles it spans). Published from `update`, before the
    // candle's orders execute, so a replay gets the same lists at the same candles every run. A moment earlier
    // than the last one (the replay started over) starts the count again.
    Data,
    // The wall clock (a run on live data): every period, the first at once, from the trader's own task.
    Wall,
};

struct LocalTraderOptions {
    // The period of the active-order list; the parameters' `active_order_interval` minutes (at least one)
    // when absent. Tests shorten it.
    std::optional<std::chrono::milliseconds> active_order_period;
    // Data for a backtest's parameters, Wall for a live run's, when absent.
    std::optional<ActiveOrderClock> active_order_clock;
    // Capacity of each event channel (its subscribers read it directly; see trader/trader_events.h).
    std::size_t channel_capacity = 65535;
};

class LocalTrader final : public StatefulTrader {
public:
    // Builds the trader of a backtest: one symbol per candle topic (repeats kept once), each with its market
    // data at the start date, an empty history, order pool and stop-order table and the symbol information
    // `symbols` gives; the initial capital as the first balance point; the first performance record. Its
    // active-order lists follow the candles' time (`ActiveOrderClock`).
    static Awaitable<TraderResult<std::shared_ptr<LocalTrader>>> create(records::BacktestStrategyParams params,
                                                                        SymbolInfoSource symbols,
                                                                        LocalTraderOptions options = {});

    // The parameters of a live run carry no dates: fails with "Backtest must have start_date".
    static Awaitable<TraderResult<std::shared_ptr<LocalTrader>>> create(records::LiveStrategyParams params,
                                                                        SymbolInfoSource symbols,
                                                                        LocalTraderOptions options = {});

    ~LocalTrader() override;
    LocalTrader(const LocalTrader&) = delete;
    LocalTrader& operator=(const LocalTrader&) = delete;

    void write_debug(std::string& out) const override;

    // The candle moves the symbol's market data and balance series, stamped with the moment it closed at (and,
    // on the candles' clock, publishes the active orders when a period boundary is reached), then its stop and
    // pending orders react. A candle behind the market (market_clock.h) brings the part of its range its finer
    // candles did not reach to the orders resting from before it began (`handle_unseen_part`), and its close, when
    // it is later.
    Awaitable<TraderResult<void>> update(utils::DataRow row, CurrencyPair symbol) override;
    std::optional<TraderResult<void>> update_now(const utils::DataRow& row, const CurrencyPair& symbol) override;
    // Books the order (order_placement.h): a market order fills at once at the close of a candle that closed at
    // this moment, every other order waits for the next candle. A client order id already booked for the symbol
    // is refused.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> place_order(OrderRequest request) override;
    // Removes an unfilled or partially filled order (by client order id), gives back its reservation and
    // publishes its Cancelled update.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> cancel_order(
        zq_core::domain::CancelOrderRequest request) override;
    TraderResult<zq_core::domain::OrderResponse> place_order_now(OrderRequest request) override;
    TraderResult<zq_core::domain::OrderResponse> cancel_order_now(zq_core::domain::CancelOrderRequest request) override;

    Awaitable<TraderResult<EventReceiver<zq_core::domain::UnifiedOrderUpdate>>> subscribe_order_update() override;
    Awaitable<TraderResult<EventReceiver<Trade>>> subscribe_trade() override;
    // The local trader publishes no market updates: the receiver stays silent.
    Awaitable<TraderResult<EventReceiver<MarketUpdate>>> subscribe_market_update() override;
    Awaitable<TraderResult<EventReceiver<ActiveOrderList>>> subscribe_active_order_interval() override;
    std::optional<platform::async::BroadcastReceiver<TraderEvent>> subscribe_in_order() override;
    // Until a replay moves it, the trader keeps time by the candles it is fed (market_clock.h).
    std::shared_ptr<MarketClock> market_clock() override { return clock_; }

    // The latest balance point's value, whatever the symbol.
    Awaitable<TraderResult<double>> get_current_available_balance(CurrencyPair symbol) override;
    TraderResult<Position> position(const CurrencyPair& symbol) const override;
    // At the clock's moment, the warm-up's last close included (`known_price` of market_clock.h).
    std::optional<double> known_price(const CurrencyPair& symbol) const override;

    const TraderState& state() const override { return state_; }
    TraderState& state_mut() override { return state_; }
    std::optional<LocalTraderState> local_state() override {
        return LocalTraderState{order_pools_, state_, permutations_};
    }
    bool is_local() const override { return true; }

    // Verifies, books or records, publishes and executes an update handed in from outside.
    Awaitable<TraderResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;

    const OrderPools& order_pools() const { return order_pools_; }
    const std::vector<statistics::Performance>& permutations() const { return permutations_; }

private:
    friend struct LocalTraderBuilder;
    struct Channels;  // event senders and the active-order task, which ends with the trader

    LocalTrader(std::unique_ptr<Channels> channels, std::shared_ptr<MarketClock> clock, TraderState state,
                OrderPools pools, std::vector<statistics::Performance> permutations,
                std::unordered_map<CurrencyPair, SeenRanges> seen);

    ExecutionContext execution_context();
    // On the candles' clock: publishes the active orders when a candle that closed at `moment` reaches the next
    // period boundary.
    void publish_active_orders_if_due(UtcTime moment);

    std::unique_ptr<Channels> channels_;
    std::shared_ptr<MarketClock> clock_;
    TraderState state_;
    OrderPools order_pools_;
    std::vector<statistics::Performance> permutations_;
    // The symbols with candles of two intervals or more: what their finer candles traded inside their coarser ones.
    std::unordered_map<CurrencyPair, SeenRanges> seen_;
};

}  // namespace kestrelon::trader

// Its enumerator's name ("Data"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::ActiveOrderClock> {
    static void write(std::string& out, kestrelon::trader::ActiveOrderClock value) {
        static constexpr std::string_view names[] = {"Data", "Wall"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};
