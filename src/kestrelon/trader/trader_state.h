#pragma once

// The bookkeeping record every trader keeps: symbols and their trading rules, the available-balance history,
// trades, latest market data and the strategy's active orders.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrelon/statistics/value_with_time.h"
#include "kestrelon/trader/active_order.h"
#include "kestrelon/trader/market.h"
#include "kestrelon/trader/trade.h"
#include "kestrelon/trader/trade_history.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "platform/text/uuid.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/utils/exact_sum.h"

namespace kestrelon::trader {

using statistics::ValueWithTime;

struct TraderState {
    platform::text::Uuid bot_id{};  // input of client-order-id generation
    zq_core::domain::Exchange exchange = zq_core::domain::exchanges::BybitLinear;
    std::optional<double> initial_capital;
    bool hedge_mode = false;  // the run's position mode: long and short legs apart (true) or one net position
    std::unordered_map<CurrencyPair, zq_core::domain::UnifiedSymbolInfo> symbol_info;
    std::vector<CurrencyPair> symbols;  // each once, in order of first appearance
    // The current balance point, once the trader is set up (one entry: it moves with each candle's time and
    // each booking; nothing reads past points, so none are kept).
    std::vector<ValueWithTime> available_balances;
    // What the current balance point's value sums since it was last set (`add_to_balance`, `set_balance`).
    zq_core::utils::ExactSum balance_terms;
    std::vector<ValueWithTime> drawdowns;
    std::unordered_map<CurrencyPair, TradeHistory> trades;  // with each symbol's condensed position
    std::unordered_map<CurrencyPair, MarketData> market;
    SharedActiveOrders active_orders = std::make_shared<ActiveOrders>();  // copies of the handle share the list
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> tp_sl_orders;
};

// Moves the current available balance (the value of the last point of `available_balances`, which must be there) by
// `amount`. The value is the sum of every amount since the balance was last set, rounded once: the same amounts give
// the same balance in whatever order they came (the fills of a moment come in the order its candles were fed, which
// follows the listing of the run's topics). A value set without `set_balance` is taken as the sum so far.
void add_to_balance(TraderState& state, double amount);
// Sets the current available balance to `value`, the sum of the amounts to come (the last point must be there).
void set_balance(TraderState& state, double value);

// The symbol's position computed from the state's trade history. A symbol the trader does not trade fails
// with the text of `Unrecognized::TradesFromState`.
std::expected<Position, GeneralError> position_of(const TraderState& state, const CurrencyPair& symbol);

// What a trader's state lacks for a symbol it was not built with: the trades of a symbol the run does not trade
// (`position`, a close, an order update), or an entry every symbol of the local trader has (a state ordinary use
// does not reach). Each is one of the system's texts, the symbol after it in parentheses.
enum class Unrecognized : std::uint8_t {
    TradesFromState,   // "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol."
    MarketFromState,   // "[Runtime: Update] Failed to retrieve market from state due to unrecognized symbol."
    TradesOfStates,    // "[Runtime] Unable to retrieve trades from states due to unrecognized symbol"
    Trades,            // "[Runtime: OrderExecution] Failed to retrieve trades due to unrecognized symbol"
    MarketData,        // "[Runtime: OrderExecution] Failed to retrieve market data due to unrecognized symbol"
    MarketDataOfPass,  // "[Runtime: OrderExecution] Unable to get market data due to unrecognized symbol"
    OrderPool,         // "[Runtime: OrderExecution] Failed to retrieve order pool due to unrecognized symbol"
};

// "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol. (ETH/USDT)".
std::string unrecognized_symbol(Unrecognized missing, const CurrencyPair& symbol);

// Why an exchange trader refuses an operation on a symbol it was not built with, before sending anything: "Order
// refused: ETH/USDT is not a symbol this trader was built with" (`operation` "Order", "Cancel", "Close", "Balance").
std::string not_built_with(std::string_view operation, const CurrencyPair& symbol);

}  // namespace kestrelon::trader

// Its enumerator's name ("TradesFromState"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::Unrecognized> {
    static void write(std::string& out, kestrelon::trader::Unrecognized value) {
        static constexpr std::string_view names[] = {"TradesFromState", "MarketFromState",  "TradesOfStates", "Trades",
                                                     "MarketData",      "MarketDataOfPass", "OrderPool"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::TraderState> {
    static void write(std::string& out, const kestrelon::trader::TraderState& s) {
        DebugStruct(out, "TraderState")
            .field("bot_id", s.bot_id)
            .field("exchange", s.exchange)
            .field("initial_capital", s.initial_capital)
            .field("symbol_info", s.symbol_info)
            .field("symbols", s.symbols)
            .field("available_balances", s.available_balances)
            .field("drawdowns", s.drawdowns)
            .field("trades", s.trades)
            .field("market", s.market)
            .field_with("active_orders", [&](std::string& o) { write_debug(o, s.active_orders->snapshot()); })
            .field("tp_sl_orders", s.tp_sl_orders)
            .finish();
    }
};
