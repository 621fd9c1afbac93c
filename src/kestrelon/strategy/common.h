#pragma once

// The order logic both strategy variants share. Every order reaches the trader through `market_order`,
// `limit_order` or `stop_order` here, which check that the parameters fit the order kind and turn them into
// one OrderRequest; `open`, `order` and `close` place their orders through the strategy's own order
// operations, so a variant can change how they behave. Log target "kestrelon::strategy::common".

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kestrelon/strategy/strategy.h"
#include "zq_core/domain/order_request.h"

namespace kestrelon::strategy::common {

// Check failures.
inline constexpr std::string_view market_with_limit = "Limit price must be None for market orders";
inline constexpr std::string_view market_with_stop = "Stop price must be None for market orders";
inline constexpr std::string_view limit_without_limit = "Limit price must be specified for limit orders";
inline constexpr std::string_view limit_with_stop = "Stop price must be None for limit orders";
inline constexpr std::string_view stop_without_stop = "Stop params must be specified for stop orders";

inline constexpr std::string_view no_position_to_close =
    "Attempted call to strategy.close() with no position to close.";
// The failure of a price lookup for a symbol the run does not trade: `text` naming the symbol, "<text> (ETH/USDT)".
std::string unknown_price_failure(std::string_view text, const CurrencyPair& symbol);
// The same failure in a live run: "This run does not trade ETH/USDT: only the symbols of its candle topics have a
// price."
std::string untraded_symbol_text(const CurrencyPair& symbol);

// A price as an extra-parameter value: shortest round-trip digits, never an exponent, no fraction when whole
// (100.0 gives "100", 0.5 gives "0.5").
std::string price_text(double value);

// The extra parameters of a market or limit order: "market_price", "takeProfit", "stopLoss" and one
// "tpslMode" = "partial" when a take-profit or stop-loss is given. Always present, possibly empty.
zq_core::domain::ExtraParams order_extra_params(const OrderParams& params, std::optional<double> take_profit,
                                                std::optional<double> stop_loss);

// The request of a market, limit or stop order (below), once the parameters passed the order kind's checks.
StrategyResult<zq_core::domain::OrderRequest> market_order_request(const Strategy& strategy, const OrderParams& params,
                                                                   std::optional<double> take_profit,
                                                                   std::optional<double> stop_loss);
StrategyResult<zq_core::domain::OrderRequest> limit_order_request(const Strategy& strategy, const OrderParams& params,
                                                                  std::optional<double> take_profit,
                                                                  std::optional<double> stop_loss);
StrategyResult<zq_core::domain::OrderRequest> stop_order_request(const Strategy& strategy, const OrderParams& params);

// A market order; priced at the symbol's last price on the local trader, 0.0 on any other.
Awaitable<StrategyResult<OrderResponse>> market_order(Strategy& strategy, OrderParams params,
                                                      std::optional<double> take_profit,
                                                      std::optional<double> stop_loss);

// A limit order at the parameters' limit price.
Awaitable<StrategyResult<OrderResponse>> limit_order(Strategy& strategy, OrderParams params,
                                                     std::optional<double> take_profit,
                                                     std::optional<double> stop_loss);

// A stop-market order, or a stop-limit order when a limit price is given; priced at the limit price, else at
// the symbol's last price (on every trader).
Awaitable<StrategyResult<OrderResponse>> stop_order(Strategy& strategy, OrderParams params);

// The symbols of which a strategy has said already that no price is known yet: a strategy that asks on every candle
// while one is missing would otherwise bury its log in one line repeated.
using UnpricedSaid = std::unordered_set<CurrencyPair>;

// The symbol's latest close known (below). A symbol without market data (one the run does not trade), or of which
// no price is known yet, gives 0.0 and logs the failure, which the answer carries.
Answer<double> get_current_price(const Strategy& strategy, const CurrencyPair& symbol, UnpricedSaid& said);
// The latest close known of a symbol the run trades (`StatefulTrader::known_price`); while none is known, 0.0 and
// the failure, logged at INFO the first time for the symbol (`said`): "No price of ETH/USDT is known yet: none of its
// candles has closed".
Answer<double> known_price(const Strategy& strategy, const CurrencyPair& symbol, UnpricedSaid& said);

// The trader's balance available for new orders, asked for one of the run's symbols; any other is refused, logged,
// before the trader is asked, in a backtest as in a live run, as an order of it is: "Balance refused: ETH/USDT is
// not a symbol this trader was built with".
Awaitable<StrategyResult<double>> get_current_available_balance(Strategy& strategy, CurrencyPair symbol);

// Opens a position with one market order, or a limit order when a limit price is given, carrying the
// take-profit and stop-loss; an accepted limit order is recorded as an active order.
Awaitable<StrategyResult<OrderResponse>> open(Strategy& strategy, CurrencyPair symbol, OrderSide side, double quantity,
                                              std::optional<double> limit, std::optional<double> take_profit,
                                              std::optional<double> stop_loss);

// The entry `open` places (logged), and what it does once the entry was answered: an accepted limit entry is
// recorded as an active order with its take-profit and stop-loss.
OrderParams begin_open(CurrencyPair symbol, OrderSide side, double quantity, std::optional<double> limit,
                       std::optional<double> take_profit, std::optional<double> stop_loss);
void finish_open(Strategy& strategy, const OrderParams& params, std::optional<double> take_profit,
                 std::optional<double> stop_loss, const StrategyResult<OrderResponse>& response);

// The order kind `order` places for the parameters, chosen when it begins (and logged).
enum class OrderRoute { Stop, Market, Limit };
OrderRoute begin_order(const OrderParams& params);
// What `order` does once its order was answered: an accepted limit order that is not reduce-only is recorded.
void finish_order(Strategy& strategy, const OrderParams& params, const StrategyResult<OrderResponse>& response);

// Places a market, stop or limit order chosen by which prices the parameters carry; an accepted limit order
// that is not reduce-only is recorded as an active order.
Awaitable<StrategyResult<OrderResponse>> order(Strategy& strategy, OrderParams params);

// Closes (part of) the position of `side` (Buy: the long position, Sell: the short one) with a reduce-only market
// order on the opposite side; on an exchange the order asks at most what the position holds (on a spot market, which
// has no reduce-only orders, it is an ordinary order of that quantity). Nothing on that side
// (in one-way mode: no net position, or one held the other way) is logged and sends nothing, not an error; a
// refused closing order is returned as the error. In one-way mode on the local trader, a close of at least the whole
// net position also cancels the symbol's reduce-only orders (its take-profits and stop-losses, earlier closes still
// filling); the strategy's other orders stay.
// Whose close it is, for the line of a close with nothing to close: a run's strategy's at ERROR (it asked to close what
// it does not hold); a copy-trading follower's at INFO, beginning with its `prefix` (records::account_prefix): the
// leader's close reaches every follower, whether its copies hold anything or not.
struct Closer {
    std::string_view prefix;
    bool follower = false;
};
Awaitable<StrategyResult<void>> close(Strategy& strategy, OrderSide side, double quantity, CurrencyPair symbol,
                                      Closer closer = {});
// `close`, answering the closing order it placed: none when there was nothing to close.
Awaitable<StrategyResult<std::optional<OrderResponse>>> close_order(Strategy& strategy, OrderSide side, double quantity,
                                                                    CurrencyPair symbol, Closer closer = {});

// The closing order `close` places, and whether it ends the position on the local trader (then, once it was accepted,
// `finish_close` removes the position's other reduce-only orders: the closing order itself, which a candle short of
// volume may have filled only in part, goes on closing on the next candles). On any other trader its quantity is at
// most what the order can close (closable_quantity). None when there is nothing to close (logged); an error for a
// symbol without trade history.
struct Closing {
    OrderParams params;
    bool ends_position = false;
};
StrategyResult<std::optional<Closing>> plan_close(const Strategy& strategy, OrderSide side, double quantity,
                                                  const CurrencyPair& symbol, Closer closer = {});
void finish_close(Strategy& strategy, const Closing& closing, const OrderResponse& placed);

// The symbol's order pool on the local trader; none on any other trader, or for a symbol it does not trade.
const trader::OrderPool* booked_orders(Strategy& strategy, const CurrencyPair& symbol);

// Cancels through the trader, in the order given, the symbol's orders under `ids`; each cancel is announced like
// any other (an order update with status Cancelled).
void cancel_booked_orders(Strategy& strategy, const CurrencyPair& symbol, const std::vector<std::string>& ids);

// The request `cancel` sends (logged).
zq_core::domain::CancelOrderRequest cancel_request(std::string order_id, CurrencyPair symbol);

// Cancels the order with the given client order id.
Awaitable<StrategyResult<OrderResponse>> cancel(Strategy& strategy, std::string order_id, CurrencyPair symbol);

}  // namespace kestrelon::strategy::common
