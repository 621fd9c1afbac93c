#pragma once

// The table of the strategy's handlers that the runtime calls: the Python strategy's methods of the same
// names, implemented by the Python bridge. Every handler gets the run's `send_strategy_request` (from which
// the bridge makes the StrategyTrader the Python method receives) and the event, and completes with success
// or an error carrying a display text. A handler's operation may be dropped unfinished (the runtime stops
// waiting for a data handler after 60 seconds, and every pending handler when the run ends).
//
// An implementation begins a `HandlerCall` (handler_call.h) for each call of the strategy's method, has the
// strategy's requests made within it carry it, and ends it once the method has returned or the runtime has stopped
// waiting for it: a backtest takes the strategy's own requests only from a call still running, so that each lands at
// the moment of the call that made it.

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kestrelon/records/trade.h"
#include "kestrelon/runtime/copy_trade_update.h"
#include "kestrelon/runtime/row_window.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/statistics/value_with_time.h"
#include "kestrelon/trader/active_order.h"
#include "kestrelon/utils/data_row.h"
#include "platform/async/executor.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::runtime {

class BacktestReplay;

using HandlerError = zq_core::domain::GeneralError;
using HandlerResult = std::expected<void, HandlerError>;

// The buffered rows handed to a data handler: one entry, the buffer key, with the buffer's rows, oldest first.
using History = std::map<std::string, std::vector<utils::DataRow>>;

class RuntimeHandler {
public:
    virtual ~RuntimeHandler() = default;

    virtual Awaitable<HandlerResult> on_init(SendStrategyRequest trader) = 0;
    virtual Awaitable<HandlerResult> on_datasource_interval(SendStrategyRequest trader, std::string key,
                                                            History history) = 0;
    virtual Awaitable<HandlerResult> on_order_update(SendStrategyRequest trader,
                                                     zq_core::domain::UnifiedOrderUpdate update) = 0;
    virtual Awaitable<HandlerResult> on_backtest_complete(SendStrategyRequest trader) = 0;
    virtual Awaitable<HandlerResult> on_trade(SendStrategyRequest trader, records::Trade trade) = 0;
    virtual Awaitable<HandlerResult> on_market_update(SendStrategyRequest trader, statistics::ValueWithTime equity,
                                                      statistics::ValueWithTime available_balance) = 0;
    virtual Awaitable<HandlerResult> on_copy_trade_update(SendStrategyRequest trader, CopyTradeUpdate update) = 0;
    virtual Awaitable<HandlerResult> on_active_order_interval(SendStrategyRequest trader,
                                                              trader::ActiveOrderList active_orders) = 0;
    virtual Awaitable<HandlerResult> on_candle_closed(SendStrategyRequest trader, std::string key,
                                                      zq_core::domain::CurrencyPair symbol, History history) = 0;

    // Drives one pass of the backtest replay: every row to its data handler, in order, each handler awaited
    // at most the replay's handler timeout (see backtest_replay.h). The default steps the replay right here.
    virtual Awaitable<HandlerResult> drive_replay(std::shared_ptr<BacktestReplay> replay);
    // Hands the trader's events the replay holds between passes (the orders a pass's end cancelled, what
    // `on_backtest_complete` caused) to their handlers, as a pass does between its rows. The default delivers
    // them right here (deliver_trader_events).
    virtual Awaitable<HandlerResult> deliver_replay_events(std::shared_ptr<BacktestReplay> replay);

    static History history_of_window(const std::string& key, const RowWindow& window) {
        std::vector<utils::DataRow> rows;
        rows.reserve(window.size());
        for (const auto& item : window) rows.push_back(item.row);
        History history;
        history.emplace(key, std::move(rows));
        return history;
    }
};

using RuntimeHandlerHandle = std::shared_ptr<RuntimeHandler>;

}  // namespace kestrelon::runtime
