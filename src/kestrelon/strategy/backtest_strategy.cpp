#include "kestrelon/strategy/backtest_strategy.h"

#include <utility>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/strategy/common.h"
#include "platform/log/log.h"

namespace kestrelon::strategy {

namespace {

constexpr std::string_view log_target = "kestrelon::strategy::backtest_strategy";

constexpr std::string_view not_local = "BacktestStrategy must hold a LocalTrader";
constexpr std::string_view no_performance = "Performance is guaranteed to be present during Backtest";
constexpr std::string_view no_balance = "Running backtest will have available balance";
constexpr std::string_view unknown_symbol_price =
    "[Runtime: CurrentPrice] Failed to retreve market data due to unrecgonized symbol";

StrategyError failure(std::string_view text) { return StrategyError(std::string(text)); }

}  // namespace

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

bool BacktestStrategy::never_waits() const { return trader_->is_local(); }

std::optional<StrategyResult<void>> BacktestStrategy::update_now(const utils::DataRow& row,
                                                                 const CurrencyPair& symbol) {
    return trader_->update_now(row, symbol);
}

Awaitable<StrategyResult<void>> BacktestStrategy::handle_order_update(zq_core::domain::UnifiedOrderUpdate update) {
    if (!trader_->is_local()) co_return std::unexpected(failure(not_local));
    co_return co_await trader_->handle_order_update(std::move(update));
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::market_order(OrderParams params, std::optional<double>,
                                                                        std::optional<double>) {
    co_return co_await common::market_order(*this, std::move(params), std::nullopt, std::nullopt);
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::limit_order(OrderParams params, std::optional<double>,
                                                                       std::optional<double>) {
    co_return co_await common::limit_order(*this, std::move(params), std::nullopt, std::nullopt);
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::stop_order(OrderParams params) {
    co_return co_await common::stop_order(*this, std::move(params));
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::open(OrderSide side, double quantity,
                                                                std::optional<double> limit,
                                                                std::optional<double> take_profit,
                                                                std::optional<double> stop_loss, CurrencyPair symbol) {
    OrderParams entry{side, quantity, limit, std::nullopt, false, symbol, std::nullopt};
    auto response = co_await common::order(*this, std::move(entry));
    // Protective orders without a position would open one of their own when they fill.
    if (!response) co_return response;

    const OrderSide exit_side = zq_core::domain::opposite(side);
    if (take_profit) {
        OrderParams tp{exit_side, quantity, *take_profit, std::nullopt, true, symbol, std::nullopt};
        auto placed = co_await common::order(*this, std::move(tp));
        if (!placed) KN_LOG_ERROR(log_target, "Failed to place take-profit order: {}", placed.error().message());
    }
    if (stop_loss) {
        const auto direction =
            side == OrderSide::Buy ? zq_core::domain::Direction::Up : zq_core::domain::Direction::Down;
        OrderParams sl{exit_side, quantity, std::nullopt, trader::StopParams{*stop_loss, direction},
                       true,      symbol,   std::nullopt};
        auto placed = co_await common::order(*this, std::move(sl));
        if (!placed) KN_LOG_ERROR(log_target, "Failed to place stop-loss order: {}", placed.error().message());
    }
    co_return response;
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::order(OrderParams params) {
    co_return co_await common::order(*this, std::move(params));
}

Awaitable<StrategyResult<OrderResponse>> BacktestStrategy::cancel(std::string order_id, CurrencyPair symbol) {
    co_return co_await common::cancel(*this, std::move(order_id), std::move(symbol));
}

Awaitable<StrategyResult<void>> BacktestStrategy::close(OrderSide side, double quantity, CurrencyPair symbol) {
    co_return co_await common::close(*this, side, quantity, std::move(symbol));
}

Answer<double> BacktestStrategy::get_current_price(const CurrencyPair& symbol) {
    const auto& market = trader_->state().market;
    const auto found = market.find(symbol);
    if (found == market.end()) {
        KN_LOG_ERROR(log_target, "{}", unknown_symbol_price);
        return Answer<double>{0.0, std::string(unknown_symbol_price)};
    }
    return Answer<double>{found->second.last_price, std::nullopt};
}

Awaitable<StrategyResult<double>> BacktestStrategy::get_current_available_balance(CurrencyPair symbol) {
    co_return co_await trader_->get_current_available_balance(std::move(symbol));
}

Answer<Position> BacktestStrategy::position(const CurrencyPair& symbol) {
    auto position = trader_->position(symbol);
    if (!position) {
        KN_LOG_ERROR(log_target, "{}", position.error().message());
        return Answer<Position>{Position{}, position.error().message()};
    }
    return Answer<Position>{*position, std::nullopt};
}

StrategyResult<void> BacktestStrategy::update_backtest_performance() {
    auto local = trader_->local_state();
    if (!local) return std::unexpected(failure(not_local));
    auto& state = local->state;
    if (local->permutations.empty()) return std::unexpected(failure(no_performance));
    if (state.available_balances.empty()) return std::unexpected(failure(no_balance));

    const auto symbols = state.symbols;
    auto& record = local->permutations.back();
    record.trades.clear();
    for (const auto& [pair, trades] : state.trades) record.trades.emplace(pair, trades);
    state.available_balances.back().value = params_.initial_capital;

    for (const auto& symbol : symbols) {
        if (auto trades = state.trades.find(symbol); trades != state.trades.end()) trades->second.clear();
        state.tp_sl_orders.clear();
        if (auto table = local->stop_orders.find(symbol); table != local->stop_orders.end()) table->second.clear();
        if (auto pool = local->order_pools.find(symbol); pool != local->order_pools.end()) pool->second.clear();
    }
    return {};
}

StrategyResult<void> BacktestStrategy::continue_permutation(std::string permutation_id,
                                                            std::optional<std::string> permutation_params) {
    auto local = trader_->local_state();
    if (!local) return std::unexpected(failure(not_local));
    auto record =
        statistics::Performance::create(std::move(permutation_id), std::move(permutation_params), params_.candle_topics,
                                        params_.start_date, params_.end_date, params_.initial_capital);
    if (!record) return std::unexpected(record.error());
    local->permutations.push_back(std::move(*record));
    return {};
}

StrategyResult<void> BacktestStrategy::write_backtest_result() {
    auto local = trader_->local_state();
    if (!local) return std::unexpected(failure(not_local));
    return statistics::write_performance_file(statistics::performance_file_name, local->permutations);
}

}  // namespace kestrelon::strategy
