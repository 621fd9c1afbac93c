/*
 * Turns each strategy request into a call on the trader or on the shared order module. Row and
 * order updates go straight to the trader, while orders, closing, price and balance go through
 * `common`, which receives `*this` and so works back through the strategy's own interface. Errors
 * of awaited calls are returned as they came. Lookups of price and position answer with a value in
 * every case and carry a failure beside it. What the calls share is the trader, the run parameters
 * and the record passed to price lookups.
 */
#include "kestrelon/strategy/live_strategy.h"

#include <utility>

#include "kestrelon/strategy/common.h"
#include "platform/log/log.h"

namespace kestrelon::strategy {

namespace {

constexpr std::string_view live_log_target = "kestrelon::strategy::live_strategy";

// Answers two refusals, `update_backtest_performance` and `write_backtest_result`; the text
// reaches the requester as it stands here, so a change of wording is visible outside.
constexpr std::string_view no_backtest_performance = "Backtest performance is not supported in LiveTrade";
constexpr std::string_view no_permutations = "Permutations are not supported in LiveTrade";

}  // namespace

// The trader must not be null, since the methods dereference it without a check. A null
// notification is allowed.
LiveStrategy::LiveStrategy(std::shared_ptr<StatefulTrader> trader, NotificationHandle notification,
                           LiveStrategyParams params)
    : trader_(std::move(trader)), notification_(std::move(notification)), params_(std::move(params)) {}

Awaitable<StrategyResult<std::unique_ptr<LiveStrategy>>> LiveStrategy::create(std::shared_ptr<StatefulTrader> trader,
                                                                              LiveStrategyParams params) {
    // Uses `new` directly because the constructor is private, which `std::make_unique` could not
    // reach. The null notification shows as "None" in the debug text.
    std::unique_ptr<LiveStrategy> strategy(new LiveStrategy(std::move(trader), nullptr, std::move(params)));
    auto initialised = co_await strategy->init();
    // On failure the half-made strategy is destroyed here, giving up its share of the trader; the
    // caller gets only the error.
    if (!initialised) co_return std::unexpected(initialised.error());
    co_return strategy;
}

std::unique_ptr<LiveStrategy> LiveStrategy::new_with_notification(std::shared_ptr<StatefulTrader> trader,
                                                                  NotificationHandle notification,
                                                                  LiveStrategyParams params) {
    return std::unique_ptr<LiveStrategy>(
        new LiveStrategy(std::move(trader), std::move(notification), std::move(params)));
}

// The trader is written through its own `write_debug`, so the text shows its content rather than
// the shared pointer.
void LiveStrategy::write_debug(std::string& out) const {
    platform::text::DebugStruct(out, "LiveStrategy")
        .field("params", params_)
        .field_with("trader", [&](std::string& o) { trader_->write_debug(o); })
        .field("notification", notification_)
        .finish();
}

// There is nothing to prepare, so this succeeds at once. That is why a strategy from
// `new_with_notification`, which skips `init`, is just as usable as one from `create`.
Awaitable<StrategyResult<void>> LiveStrategy::init() { co_return StrategyResult<void>{}; }

// The arguments come by value so that the coroutine owns them across the wait; references could
// dangle once the caller moves on. The coroutine keeps only a plain `this`, so the strategy must
// outlive the awaitable.
Awaitable<StrategyResult<void>> LiveStrategy::update(utils::DataRow row, CurrencyPair symbol) {
    co_return co_await trader_->update(std::move(row), std::move(symbol));
}

Awaitable<StrategyResult<void>> LiveStrategy::handle_order_update(zq_core::domain::UnifiedOrderUpdate update) {
    co_return co_await trader_->handle_order_update(std::move(update));
}

Awaitable<StrategyResult<OrderResponse>> LiveStrategy::market_order(OrderParams params,
                                                                    std::optional<double> take_profit,
                                                                    std::optional<double> stop_loss) {
    co_return co_await common::market_order(*this, std::move(params), take_profit, stop_loss);
}

Awaitable<StrategyResult<OrderResponse>> LiveStrategy::limit_order(OrderParams params,
                                                                   std::optional<double> take_profit,
                                                                   std::optional<double> stop_loss) {
    co_return co_await common::limit_order(*this, std::move(params), take_profit, stop_loss);
}

Awaitable<StrategyResult<OrderResponse>> LiveStrategy::stop_order(OrderParams params) {
    co_return co_await common::stop_order(*this, std::move(params));
}

Awaitable<StrategyResult<OrderResponse>> LiveStrategy::open(OrderSide side, double quantity,
                                                            std::optional<double> limit,
                                                            std::optional<double> take_profit,
                                                            std::optional<double> stop_loss, CurrencyPair symbol) {
    // The order module takes the symbol second, while this interface takes it last.
    co_return co_await common::open(*this, std::move(symbol), side, quantity, limit, take_profit, stop_loss);
}

Awaitable<StrategyResult<OrderResponse>> LiveStrategy::order(OrderParams params) {
    co_return co_await common::order(*this, std::move(params));
}

Awaitable<StrategyResult<OrderResponse>> LiveStrategy::cancel(std::string order_id, CurrencyPair symbol) {
    co_return co_await common::cancel(*this, std::move(order_id), std::move(symbol));
}

Awaitable<StrategyResult<void>> LiveStrategy::close(OrderSide side, double quantity, CurrencyPair symbol) {
    // The prefix text and the closer are locals of this coroutine, so they stay alive until the
    // awaited close has ended. Returning the inner awaitable without awaiting it would destroy
    // them too early.
    const std::string prefix_text = records::account_prefix(params_);
    // Only the presence of a follower id counts, not its content.
    const common::Closer closer{prefix_text, params_.follower_user_id.has_value()};
    auto closing = common::close(*this, side, quantity, std::move(symbol), closer);
    co_return co_await std::move(closing);
}

// The same `unpriced_said_` goes into every lookup, so what it holds lasts from one call to the
// next.
Answer<double> LiveStrategy::get_current_price(const CurrencyPair& symbol) {
    return common::get_current_price(*this, symbol, unpriced_said_);
}

Awaitable<StrategyResult<double>> LiveStrategy::get_current_available_balance(CurrencyPair symbol) {
    co_return co_await common::get_current_available_balance(*this, std::move(symbol));
}

// A failed lookup is logged and answered with a default `Position` plus the error text. A caller
// must therefore check `ok()` before taking that default for a real, empty position.
Answer<Position> LiveStrategy::position(const CurrencyPair& symbol) {
    auto position = trader_->position(symbol);
    if (!position) {
        KN_LOG_ERROR(live_log_target, "{}", position.error().message());
        return Answer<Position>{Position{}, position.error().message()};
    }
    return Answer<Position>{*position, std::nullopt};
}

StrategyResult<void> LiveStrategy::update_backtest_performance() {
    return std::unexpected(StrategyError(std::string(no_backtest_performance)));
}

StrategyResult<void> LiveStrategy::continue_permutation(std::string, std::optional<std::string>) {
    return std::unexpected(StrategyError(std::string(no_permutations)));
}

// Refuses without reading its arguments, so nothing is written at the given place.
StrategyResult<statistics::RecordsWritten> LiveStrategy::write_backtest_result(const statistics::RecordsPlace&,
                                                                               const statistics::CandleCoverage&,
                                                                               const statistics::RunStopped&) {
    return std::unexpected(StrategyError(std::string(no_backtest_performance)));
}

}  // namespace kestrelon::strategy
