/*
 * Carries a strategy's orders, price and position queries to the trader it holds, and turns each
 * pass of a backtest into one record. Orders share one path: a builder in `common` makes the
 * request or an error, `place_now` hands it to the trader, and a `common::finish_…` step follows
 * where there is one. The awaitable `open`, `order`, `cancel` and `close` wrap the `_now` methods
 * or their shared helper. A pass begins with `continue_permutation`, which adds a record, and ends
 * with `update_backtest_performance`, which fills it and resets the trader's state;
 * `write_backtest_result` comes last and writes the finished records.
 */
#include "kestrelon/strategy/backtest_strategy.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/strategy/common.h"
#include "kestrelon/trader/contract_value.h"
#include "kestrelon/trader/settlement_coin.h"
#include "platform/log/log.h"

namespace kestrelon::strategy {

namespace {

constexpr std::string_view backtest_log_target = "kestrelon::strategy::backtest_strategy";

// These texts come back as errors when a step is called out of order or on the wrong kind of
// trader: for example, `no_performance` is the answer when a pass is ended before any record was
// begun.
constexpr std::string_view not_local = "BacktestStrategy must hold a LocalTrader";
constexpr std::string_view no_performance = "Performance is guaranteed to be present during Backtest";
constexpr std::string_view no_balance = "Running backtest will have available balance";
constexpr std::string_view unknown_symbol_price =
    "[Runtime: CurrentPrice] Failed to retreve market data due to unrecgonized symbol";

StrategyError failure(std::string_view text) { return StrategyError(std::string(text)); }

}  // namespace

// Without a notification handle the strategy holds a null one. The trader must not be null in
// either constructor, since the methods below dereference it without a check.
BacktestStrategy::BacktestStrategy(std::shared_ptr<StatefulTrader> trader, BacktestStrategyParams params)
    : BacktestStrategy(std::move(trader), nullptr, std::move(params)) {}

BacktestStrategy::BacktestStrategy(std::shared_ptr<StatefulTrader> trader, NotificationHandle notification,
                                   BacktestStrategyParams params)
    : trader_(std::move(trader)), notification_(std::move(notification)), params_(std::move(params)) {}

void BacktestStrategy::write_debug(std::string& out) const {
    platform::text::DebugStruct(out, "BacktestStrategy")
        .field("params", params_)
        .field("notification", notification_)
        .field_with("trader", [&](std::string& o) { trader_->write_debug(o); })
        .finish();
}

Awaitable<StrategyResult<void>> BacktestStrategy::init() { co_return StrategyResult<void>{}; }

Awaitable<StrategyResult<void>> BacktestStrategy::update(utils::DataRow row, CurrencyPair symbol) {
    co_return co_await trader_->update(std::move(row), std::move(symbol));
}

// The answer depends on the trader alone, so it stays the same for as long as the trader's kind
// does.
bool BacktestStrategy::never_waits() const { return trader_->is_local(); }

// The trader's optional is passed on as it is, so a caller has to check that it holds a result
// before reading it.
std::optional<StrategyResult<void>> BacktestStrategy::update_now(const utils::DataRow& row,
                                                                 const CurrencyPair& symbol) {
    return trader_->update_now(row, symbol);
}

// Order updates are taken by a local trader only; with another kind the update is dropped and the
// caller gets the `not_local` error.
Awaitable<StrategyResult<void>> BacktestStrategy::handle_order_update(zq_core::domain::UnifiedOrderUpdate update) {
    if (!trader_->is_local()) co_return std::unexpected(failure(not_local));
    co_return co_await trader_->handle_order_update(std::move(update));
}

// Takes the builder's result rather than a bare request, so that callers can nest the two calls. A
// request that could not be built returns its error here and never reaches the trader.
StrategyResult<OrderResponse> BacktestStrategy::place_now(StrategyResult<zq_core::domain::OrderRequest> request) {
    if (!request) return std::unexpected(request.error());
    return trader_->place_order_now(std::move(*request));
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::market_order(OrderParams params, std::optional<double>,
                                                                        std::optional<double>) {
    co_return place_now(common::market_order_request(*this, params, std::nullopt, std::nullopt));
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::limit_order(OrderParams params, std::optional<double>,
                                                                       std::optional<double>) {
    co_return place_now(common::limit_order_request(*this, params, std::nullopt, std::nullopt));
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::stop_order(OrderParams params) {
    co_return place_now(common::stop_order_request(*this, params));
}

// `common::order` with this strategy's market, limit and stop orders.
StrategyResult<OrderResponse> BacktestStrategy::order_at_once(const OrderParams& params) {
    StrategyResult<OrderResponse> response;
    // `begin_order` looks at the params and picks the route, and each route differs only in the
    // builder that makes the request. All three end in `place_now`, so `response` holds either the
    // trader's answer or the builder's error.
    switch (common::begin_order(params)) {
        case common::OrderRoute::Stop: response = place_now(common::stop_order_request(*this, params)); break;
        case common::OrderRoute::Market:
            response = place_now(common::market_order_request(*this, params, std::nullopt, std::nullopt));
            break;
        case common::OrderRoute::Limit:
            response = place_now(common::limit_order_request(*this, params, std::nullopt, std::nullopt));
            break;
    }
    // Runs for a refused order as well as a placed one, since `response` is handed over unchecked.
    common::finish_order(*this, params, response);
    return response;
}

std::optional<StrategyResult<OrderResponse>> BacktestStrategy::open_now(OrderSide side, double quantity,
                                                                        std::optional<double> limit,
                                                                        std::optional<double> take_profit,
                                                                        std::optional<double> stop_loss,
                                                                        const CurrencyPair& symbol) {
    // The params made here decide the kind of entry: with a limit price in them, say 100.0, a
    // limit order is built, and with none a market order. `finish_open` then gets the response
    // whether the entry was placed or refused.
    const OrderParams params = common::begin_open(symbol, side, quantity, limit, take_profit, stop_loss);
    // The take-profit and stop-loss travel with the entry: the local trader books them as the entry fills, for the
    // quantity filled, and they never outlive it unfilled.
    auto response = place_now(params.limit ? common::limit_order_request(*this, params, take_profit, stop_loss)
                                           : common::market_order_request(*this, params, take_profit, stop_loss));
    common::finish_open(*this, params, take_profit, stop_loss, response);
    return response;
}

std::optional<StrategyResult<OrderResponse>> BacktestStrategy::order_now(const OrderParams& params) {
    return order_at_once(params);
}

std::optional<StrategyResult<OrderResponse>> BacktestStrategy::cancel_now(std::string order_id, CurrencyPair symbol) {
    return trader_->cancel_order_now(common::cancel_request(std::move(order_id), std::move(symbol)));
}

std::optional<StrategyResult<void>> BacktestStrategy::close_now(OrderSide side, double quantity,
                                                                const CurrencyPair& symbol) {
    // The plan has three outcomes: an error, which is returned; an empty plan, which means there
    // is nothing to send and counts as success; and a plan whose params make the closing market
    // order.
    auto plan = common::plan_close(*this, side, quantity, symbol);
    if (!plan) return std::unexpected(plan.error());
    if (!*plan) return StrategyResult<void>{};
    // A refused closing order leaves the position open: the caller must know, and its protective orders stay.
    auto placed = place_now(common::market_order_request(*this, (*plan)->params, std::nullopt, std::nullopt));
    if (!placed) return std::unexpected(placed.error());
    // Reached only once the closing order was accepted, because this step needs its response.
    // Moving it before the check above would act on the protective orders of a position that is
    // still open.
    common::finish_close(*this, **plan, *placed);
    return StrategyResult<void>{};
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::open(OrderSide side, double quantity,
                                                                std::optional<double> limit,
                                                                std::optional<double> take_profit,
                                                                std::optional<double> stop_loss, CurrencyPair symbol) {
    // The optional can be dereferenced unchecked because `open_now` returns a result on every
    // path: a refusal is an error inside the result, not an empty optional. A change that lets it
    // return nothing must change this line too.
    co_return *open_now(side, quantity, limit, take_profit, stop_loss, symbol);
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::order(OrderParams params) {
    co_return order_at_once(params);
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::cancel(std::string order_id, CurrencyPair symbol) {
    co_return *cancel_now(std::move(order_id), std::move(symbol));
}

Awaitable<StrategyResult<void>> BacktestStrategy::close(OrderSide side, double quantity, CurrencyPair symbol) {
    // As with `open`, `close_now` fills its optional on each path, the one with nothing to close
    // included.
    co_return *close_now(side, quantity, symbol);
}

// A symbol missing from the market map is logged and answered with 0.0 plus the failure text. The
// caller must look at the text first, or it would take 0.0 for a price.
Answer<double> BacktestStrategy::get_current_price(const CurrencyPair& symbol) {
    const auto& market = trader_->state().market;
    const auto found = market.find(symbol);
    if (found == market.end()) {
        std::string failure = common::unknown_price_failure(unknown_symbol_price, symbol);
        KN_LOG_ERROR(backtest_log_target, "{}", failure);
        return Answer<double>{0.0, std::move(failure)};
    }
    // `unpriced_said_` outlives the call, so what is noted in it carries over from one query to
    // the next until `write_backtest_result` clears it.
    return common::known_price(*this, symbol, unpriced_said_);
}

Awaitable<StrategyResult<double>> BacktestStrategy::get_current_available_balance(CurrencyPair symbol) {
    co_return co_await common::get_current_available_balance(*this, std::move(symbol));
}

// A failure is logged and answered with a default `Position` and the error's message, so an empty
// position alone doesn't tell a failure from having none.
Answer<Position> BacktestStrategy::position(const CurrencyPair& symbol) {
    auto position = trader_->position(symbol);
    if (!position) {
        KN_LOG_ERROR(backtest_log_target, "{}", position.error().message());
        return Answer<Position>{Position{}, position.error().message()};
    }
    return Answer<Position>{*position, std::nullopt};
}

// Ends a pass. The checks come before any change, so a failed call leaves the record and the
// trader's state untouched. Call it once for each record: a second call would clear the trades
// just stored and take the already emptied histories in their place.
StrategyResult<void> BacktestStrategy::update_backtest_performance() {
    auto local = trader_->local_state();
    if (!local) return std::unexpected(failure(not_local));
    auto& state = local->state;
    if (local->permutations.empty()) return std::unexpected(failure(no_performance));
    if (state.available_balances.empty()) return std::unexpected(failure(no_balance));

    // A copy, so the loops below don't depend on the state's own list while orders are cancelled
    // and the state is reset.
    const auto symbols = state.symbols;
    // The last record is the one the current pass belongs to, as `continue_permutation` appends.
    auto& record = local->permutations.back();
    record.trades.clear();
    // A traded symbol's history is emptied for the next pass: the record takes its trades over instead of a copy.
    for (auto& [pair, trades] : state.trades) {
        // A pair outside the traded symbols gets its trades copied, and its history stays in the
        // state for later passes.
        const bool traded = std::ranges::find(symbols, pair) != symbols.end();
        record.trades.emplace(pair, traded ? trades.take() : trades.trades());
    }

    for (const auto& symbol : symbols) {
        state.tp_sl_orders.clear();
        // The orders still open end with the pass, each announced; what is left (none on the local trader) goes.
        if (const trader::OrderPool* booked = common::booked_orders(*this, symbol)) {
            common::cancel_booked_orders(*this, symbol, booked->ids());
        }
        if (auto pool = local->order_pools.find(symbol); pool != local->order_pools.end()) pool->second.clear();
    }
    // Set after the cancellations, so that the next pass starts from the initial capital whatever
    // they did to the balance.
    trader::set_balance(state, params_.initial_capital);
    // Counted only at the end of a completed call. With two passes ended and a third begun but
    // stopped midway, there are three records and this stays at 2.
    finished_records_ = local->permutations.size();
    return {};
}

// Begins a pass by appending its record, which must happen before `update_backtest_performance`. A
// taken id or a record that can't be created returns an error with the list unchanged.
StrategyResult<void> BacktestStrategy::continue_permutation(std::string permutation_id,
                                                            std::optional<std::string> permutation_params) {
    auto local = trader_->local_state();
    if (!local) return std::unexpected(failure(not_local));
    // Records are told apart by their ids: a second one of the same id would pass for the first in the file.
    const auto same_id = [&](const statistics::Performance& record) { return record.id == permutation_id; };
    // Looks through all records of the run, unfinished ones included, before anything is built.
    if (std::ranges::any_of(local->permutations, same_id)) {
        return std::unexpected(StrategyError("the permutation id " + permutation_id +
                                             " is taken already in this run: give each permutation an id of its own"));
    }
    auto record =
        statistics::Performance::create(std::move(permutation_id), std::move(permutation_params), params_.candle_topics,
                                        params_.start_date, params_.end_date, params_.initial_capital);
    if (!record) return std::unexpected(record.error());
    local->permutations.push_back(std::move(*record));
    return {};
}

namespace {

// What each traded symbol's figures are in.
statistics::SettlementByPair settlement_of(const trader::TraderState& state) {
    statistics::SettlementByPair settlement;
    for (const auto& symbol : state.symbols) {
        const trader::ContractValue contract = trader::contract_of(state, symbol);
        // The settlement coin depends on the exchange as well as the symbol, so the same pair can
        // settle differently on another market.
        settlement.emplace(symbol, statistics::SymbolSettlement{trader::settlement_coin(state.exchange, symbol),
                                                                contract.inverse, contract.face_value});
    }
    return settlement;
}

}  // namespace

// Needs a local trader, whose records it completes with the candles, market and settlement shared
// by all passes before writing them.
StrategyResult<statistics::RecordsWritten> BacktestStrategy::write_backtest_result(
    const statistics::RecordsPlace& place, const statistics::CandleCoverage& candles,
    const statistics::RunStopped& stopped) {
    auto local = trader_->local_state();
    if (!local) return std::unexpected(failure(not_local));
    unpriced_said_.clear();  // the run is over: the next one says its own
    const auto settlement = settlement_of(local->state);
    for (auto& record : local->permutations) {
        record.candles = candles;  // every pass replays the same candles, on the same market
        record.market = std::string(zq_core::domain::exchange_written(local->state.exchange));
        record.settlement = settlement;
    }
    const std::span<const statistics::Performance> records = local->permutations;
    // Only the finished records are written: with three begun and two ended, the first two go to
    // the file. `std::min` keeps the count within the span, since `first` with a larger count is
    // undefined behaviour; with no finished pass the span is empty.
    return statistics::write_run_records(place, records.first(std::min(finished_records_, records.size())), stopped);
}

}  // namespace kestrelon::strategy
