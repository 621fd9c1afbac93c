#pragma once

// The run's strategy as the rest of the system sees it. The runtime's dispatcher turns each strategy request
// into one call here; the shared order module (common.h) is written against this interface and places every
// order through `market_order`, `limit_order` or `stop_order` of the strategy it is given. Two
// implementations: BacktestStrategy (over the local trader) and LiveStrategy (over any stateful trader).
//
// A strategy receives its operations one at a time; it keeps no mutable state of its own: what changes during
// a run belongs to its trader.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/statistics/records_files.h"
#include "kestrelon/trader/order.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/trade.h"
#include "kestrelon/utils/data_row.h"
#include "platform/async/executor.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/order_response.h"

namespace kestrelon::strategy {

using platform::async::Awaitable;
using trader::OrderParams;
using trader::Position;
using trader::StatefulTrader;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderResponse;
using zq_core::domain::OrderSide;

// A strategy's failure; only its display text is observable, and it reaches the requester unchanged.
// Errors of the trader and of the order module pass through as they are.
using StrategyError = zq_core::domain::GeneralError;

template <class T>
using StrategyResult = std::expected<T, StrategyError>;

// The answer of a lookup whose response has no error case (current price, position): always a defined value,
// and, when the lookup failed, the failure that made it a fallback (already logged), so the requester can
// still be told.
template <class T>
struct Answer {
    T value{};
    std::optional<std::string> failure;

    bool ok() const { return !failure.has_value(); }
};

// A notification handle the runtime may have been given; strategies keep it and show it in their debug text.
class Notification {
public:
    virtual ~Notification() = default;
    virtual void write_debug(std::string& out) const = 0;
};

using NotificationHandle = std::shared_ptr<const Notification>;

class Strategy {
public:
    virtual ~Strategy() = default;

    // The strategy's debug text; never shows a secret.
    virtual void write_debug(std::string& out) const = 0;

    // Lifecycle and order primitives.
    virtual Awaitable<StrategyResult<void>> init() = 0;
    virtual Awaitable<StrategyResult<void>> update(utils::DataRow row, CurrencyPair symbol) = 0;
    // True when none of the strategy's operations ever waits for anything outside it (a backtest over the
    // local trader): they may then be run to their end on the caller's thread.
    virtual bool never_waits() const { return false; }
    // `update` carried out at once when the strategy's trader never waits to update; none otherwise.
    virtual std::optional<StrategyResult<void>> update_now(const utils::DataRow& row, const CurrencyPair& symbol) {
        (void)row;
        (void)symbol;
        return std::nullopt;
    }
    virtual Awaitable<StrategyResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) = 0;
    virtual Awaitable<StrategyResult<OrderResponse>> market_order(OrderParams params, std::optional<double> take_profit,
                                                                  std::optional<double> stop_loss) = 0;
    virtual Awaitable<StrategyResult<OrderResponse>> limit_order(OrderParams params, std::optional<double> take_profit,
                                                                 std::optional<double> stop_loss) = 0;
    virtual Awaitable<StrategyResult<OrderResponse>> stop_order(OrderParams params) = 0;

    // The operations that answer strategy requests.
    virtual Awaitable<StrategyResult<OrderResponse>> open(OrderSide side, double quantity, std::optional<double> limit,
                                                          std::optional<double> take_profit,
                                                          std::optional<double> stop_loss, CurrencyPair symbol) = 0;
    virtual Awaitable<StrategyResult<OrderResponse>> order(OrderParams params) = 0;
    virtual Awaitable<StrategyResult<OrderResponse>> cancel(std::string order_id, CurrencyPair symbol) = 0;
    virtual Awaitable<StrategyResult<void>> close(OrderSide side, double quantity, CurrencyPair symbol) = 0;
    // `open`, `order`, `cancel` and `close` carried out at once, for a strategy that never waits (above); none
    // for one that must be asked through them.
    virtual std::optional<StrategyResult<OrderResponse>> open_now(OrderSide side, double quantity,
                                                                  std::optional<double> limit,
                                                                  std::optional<double> take_profit,
                                                                  std::optional<double> stop_loss,
                                                                  const CurrencyPair& symbol) {
        (void)side, (void)quantity, (void)limit, (void)take_profit, (void)stop_loss, (void)symbol;
        return std::nullopt;
    }
    virtual std::optional<StrategyResult<OrderResponse>> order_now(const OrderParams& params) {
        (void)params;
        return std::nullopt;
    }
    virtual std::optional<StrategyResult<OrderResponse>> cancel_now(std::string order_id, CurrencyPair symbol) {
        (void)order_id, (void)symbol;
        return std::nullopt;
    }
    virtual std::optional<StrategyResult<void>> close_now(OrderSide side, double quantity, const CurrencyPair& symbol) {
        (void)side, (void)quantity, (void)symbol;
        return std::nullopt;
    }
    virtual Answer<double> get_current_price(const CurrencyPair& symbol) = 0;
    virtual Awaitable<StrategyResult<double>> get_current_available_balance(CurrencyPair symbol) = 0;
    virtual Answer<Position> position(const CurrencyPair& symbol) = 0;
    virtual StrategyResult<void> update_backtest_performance() = 0;
    virtual StrategyResult<void> continue_permutation(std::string permutation_id,
                                                      std::optional<std::string> permutation_params) = 0;
    // Writes the records of the finished passes to the run's files at `place` (statistics/records_files.h), each
    // with `candles`, what the replay had of each candle topic; answers what it left there. Once `stopped` says so,
    // the write waits no more for its turn at "performance.json".
    virtual StrategyResult<statistics::RecordsWritten> write_backtest_result(const statistics::RecordsPlace& place,
                                                                             const statistics::CandleCoverage& candles,
                                                                             const statistics::RunStopped& stopped) = 0;

    virtual const StatefulTrader& trader() const = 0;
    virtual StatefulTrader& trader_mut() = 0;
};

}  // namespace kestrelon::strategy

template <class T>
requires std::derived_from<T, kestrelon::strategy::Strategy>
struct platform::text::Debug<T> {
    static void write(std::string& out, const T& strategy) { strategy.write_debug(out); }
};

// None, or Some(<the handle's debug text>).
template <>
struct platform::text::Debug<kestrelon::strategy::NotificationHandle> {
    static void write(std::string& out, const kestrelon::strategy::NotificationHandle& handle) {
        if (!handle) {
            out.append("None");
            return;
        }
        DebugTuple(out, "Some").field_with([&](std::string& o) { handle->write_debug(o); }).finish();
    }
};
