#pragma once

// The plain records behind the Python record classes of `kestrelon.models`. Each is a value (copied into and
// out of its Python object) described once for its JSON text: fields in declaration order, camelCase keys,
// every key present (null for an absent value).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/python/models/enums.h"
#include "bindings/python/models/json_forms.h"
#include "bindings/python/models/utc_time.h"
#include "platform/json/json.h"

namespace bindings::python::models {

struct Symbol {
    std::string base;
    std::string quote;
};

struct ExchangeConfig {
    Exchange exchange = Exchange::BinanceSpot;
    Environment environment = Environment::Testnet;
};

struct OrderBookSubscriptionParams {
    std::uint64_t depth = 0;
    std::optional<std::uint64_t> speed;
    std::optional<std::map<std::string, std::string>> extra_params;
};

struct ActiveOrderParams {
    double quantity = 0.0;
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    OrderSide side = OrderSide::Buy;
};

struct ActiveOrder {
    ActiveOrderParams params;
    std::string client_order_id;
};

struct Candle {
    UtcTime start_time;
    UtcTime end_time;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    std::optional<std::uint64_t> trade_count;
    bool is_closed = false;
    Symbol symbol;
    Exchange exchange = Exchange::BinanceSpot;
    Interval interval = Interval::OneMinute;
};

struct Trade {
    std::string id;
    double price = 0.0;
    double quantity = 0.0;
    OrderSide side = OrderSide::Buy;
    std::optional<OrderType> order_type;
    Symbol symbol;
    Exchange exchange = Exchange::BinanceSpot;
    UtcTime timestamp;  // written as a nanosecond count
};

struct OrderResponse {
    Exchange exchange = Exchange::BinanceSpot;
    std::string exchange_order_id;
    std::string client_order_id;
};

struct OrderUpdate {
    Symbol symbol;
    OrderType order_type = OrderType::Market;
    OrderSide side = OrderSide::Buy;
    std::optional<TimeInForce> time_in_force = TimeInForce::GTC;  // none: one Python has no constant of
    std::string exchange_order_id;
    UtcTime order_time;
    UtcTime updated_time;
    double size = 0.0;
    double filled_size = 0.0;
    double remain_size = 0.0;
    double price = 0.0;
    std::string client_order_id;
    OrderStatus status = OrderStatus::Created;
    Exchange exchange = Exchange::BinanceSpot;
    bool is_reduce_only = false;
    bool is_hedge_mode = false;
};

struct PositionData {
    double quantity = 0.0;
    double avg_price = 0.0;
};

// The strategy's position in one symbol; Python names the legs `long` and `short`.
struct Position {
    PositionData long_leg;
    PositionData short_leg;
};

struct ExchangePosition {
    Symbol symbol;
    double quantity = 0.0;
    double value = 0.0;
    double entry_price = 0.0;
    std::optional<double> cumulative_realized_pnl;
    double unrealized_pnl = 0.0;
    double liquidation_price = 0.0;
    PositionSide position_side = PositionSide::Closed;
    std::optional<PositionMargin> margin;
    double initial_margin = 0.0;
    double leverage = 0.0;
    Exchange exchange = Exchange::BinanceSpot;
};

struct Balance {
    Exchange exchange = Exchange::BinanceSpot;
    std::string coin;
    double wallet_balance = 0.0;
    double available_balance = 0.0;
    std::optional<double> initial_margin;
    std::optional<double> margin_balance;
    std::optional<double> maintenance_margin;
};

struct Order {
    std::string exchange_order_id;
    std::string client_order_id;
    std::optional<std::string> symbol;  // the exchange's own symbol text
    std::optional<TimeInForce> time_in_force;
    std::optional<OrderSide> side;
    std::optional<OrderType> order_type;
    Exchange exchange = Exchange::BinanceSpot;
    double price = 0.0;
    double quantity = 0.0;
    std::optional<bool> is_reduce_only;
};

struct Level {
    double price = 0.0;
    double quantity = 0.0;
};

struct LocalOrderBookUpdate {
    double best_bid = 0.0;
    std::vector<Level> bids;
    double best_ask = 0.0;
    std::vector<Level> asks;
    double spread = 0.0;
    std::uint64_t depth = 0;
    Exchange exchange = Exchange::BinanceSpot;
};

struct OrderSize {
    OrderSizeUnit unit = OrderSizeUnit::Base;
    double value = 0.0;
};

// A trade of the strategy's trader, as its `on_trade` handler sees it.
struct OpenedTrade {
    double quantity = 0.0;
    OrderSide side = OrderSide::Buy;
    double entry_price = 0.0;
    UtcTime entry_time;
};

// A value with the time it refers to (account equity, available balance).
struct FloatWithTime {
    double value = 0.0;
    UtcTime timestamp;
};

// One event of a copy-trading follower: a trade, its (equity, available balance) pair, or its stop (the drawdown
// that reached its stop loss, at the stop's time).
struct CopyTradeUpdate {
    std::string user_id;
    std::string copy_trade_id;
    std::optional<OpenedTrade> trade_update;
    std::optional<std::pair<FloatWithTime, FloatWithTime>> market_update;
    std::optional<FloatWithTime> stop_update;
};

// A stop trigger and an order as a Python strategy describes them (`StrategyTrader.order` converts them).
struct StopParams {
    double trigger_price = 0.0;
    Direction trigger_direction = Direction::Up;
};

struct OrderParams {
    OrderSide side = OrderSide::Buy;
    double quantity = 0.0;
    std::optional<double> limit;
    std::optional<StopParams> stop;
    bool reduce = false;
    Symbol symbol;
    std::optional<double> market_price;
};

}  // namespace bindings::python::models

namespace platform::json {

#define KN_MODEL(T) bindings::python::models::T

template <>
struct Describe<KN_MODEL(Symbol)> {
    using T = KN_MODEL(Symbol);
    static constexpr auto description = record<T>("Symbol", field(&T::base, "base"), field(&T::quote, "quote"));
};

template <>
struct Describe<KN_MODEL(ExchangeConfig)> {
    using T = KN_MODEL(ExchangeConfig);
    static constexpr auto description =
        record<T>("ExchangeConfig", field(&T::exchange, "exchange"), field(&T::environment, "environment"));
};

template <>
struct Describe<KN_MODEL(OrderBookSubscriptionParams)> {
    using T = KN_MODEL(OrderBookSubscriptionParams);
    static constexpr auto description =
        record<T>("OrderBookSubscriptionParams", field(&T::depth, "depth"), field(&T::speed, "speed"),
                  field(&T::extra_params, "extra_params", "extraParams"));
};

template <>
struct Describe<KN_MODEL(ActiveOrderParams)> {
    using T = KN_MODEL(ActiveOrderParams);
    static constexpr auto description = record<T>(
        "ActiveOrderParams", field(&T::quantity, "quantity"), field(&T::take_profit, "take_profit", "takeProfit"),
        field(&T::stop_loss, "stop_loss", "stopLoss"), field(&T::side, "side"));
};

template <>
struct Describe<KN_MODEL(ActiveOrder)> {
    using T = KN_MODEL(ActiveOrder);
    static constexpr auto description = record<T>("ActiveOrder", field(&T::params, "params"),
                                                  field(&T::client_order_id, "client_order_id", "clientOrderId"));
};

template <>
struct Describe<KN_MODEL(Candle)> {
    using T = KN_MODEL(Candle);
    static constexpr auto description =
        record<T>("Candle", field(&T::start_time, "start_time", "startTime"),
                  field(&T::end_time, "end_time", "endTime"), field(&T::open, "open"), field(&T::high, "high"),
                  field(&T::low, "low"), field(&T::close, "close"), field(&T::volume, "volume"),
                  field(&T::trade_count, "trade_count", "tradeCount"), field(&T::is_closed, "is_closed", "isClosed"),
                  field(&T::symbol, "symbol"), field(&T::exchange, "exchange"), field(&T::interval, "interval"));
};

template <>
struct Describe<KN_MODEL(Trade)> {
    using T = KN_MODEL(Trade);
    static constexpr auto description =
        record<T>("Trade", field(&T::id, "id"), field(&T::price, "price"), field(&T::quantity, "quantity"),
                  field(&T::side, "side"), field(&T::order_type, "order_type", "orderType"),
                  field(&T::symbol, "symbol"), field(&T::exchange, "exchange"),
                  field(&T::timestamp, "timestamp").with<bindings::python::models::NanosString>());
};

template <>
struct Describe<KN_MODEL(OrderResponse)> {
    using T = KN_MODEL(OrderResponse);
    static constexpr auto description = record<T>("OrderResponse", field(&T::exchange, "exchange"),
                                                  field(&T::exchange_order_id, "exchange_order_id", "exchangeOrderId"),
                                                  field(&T::client_order_id, "client_order_id", "clientOrderId"));
};

template <>
struct Describe<KN_MODEL(OrderUpdate)> {
    using T = KN_MODEL(OrderUpdate);
    static constexpr auto description = record<T>(
        "OrderUpdate", field(&T::symbol, "symbol"), field(&T::order_type, "order_type", "orderType"),
        field(&T::side, "side"), field(&T::time_in_force, "time_in_force", "timeInForce"),
        field(&T::exchange_order_id, "exchange_order_id", "exchangeOrderId"),
        field(&T::order_time, "order_time", "orderTime"), field(&T::updated_time, "updated_time", "updatedTime"),
        field(&T::size, "size"), field(&T::filled_size, "filled_size", "filledSize"),
        field(&T::remain_size, "remain_size", "remainSize"), field(&T::price, "price"),
        field(&T::client_order_id, "client_order_id", "clientOrderId"), field(&T::status, "status"),
        field(&T::exchange, "exchange"), field(&T::is_reduce_only, "is_reduce_only", "isReduceOnly"),
        field(&T::is_hedge_mode, "is_hedge_mode", "isHedgeMode"));
};

template <>
struct Describe<KN_MODEL(PositionData)> {
    using T = KN_MODEL(PositionData);
    static constexpr auto description =
        record<T>("PositionData", field(&T::quantity, "quantity"), field(&T::avg_price, "avg_price", "avgPrice"));
};

template <>
struct Describe<KN_MODEL(Position)> {
    using T = KN_MODEL(Position);
    static constexpr auto description =
        record<T>("Position", field(&T::long_leg, "long"), field(&T::short_leg, "short"));
};

template <>
struct Describe<KN_MODEL(ExchangePosition)> {
    using T = KN_MODEL(ExchangePosition);
    static constexpr auto description =
        record<T>("ExchangePosition", field(&T::symbol, "symbol"), field(&T::quantity, "quantity"),
                  field(&T::value, "value"), field(&T::entry_price, "entry_price", "entryPrice"),
                  field(&T::cumulative_realized_pnl, "cumulative_realized_pnl", "cumulativeRealizedPnl"),
                  field(&T::unrealized_pnl, "unrealized_pnl", "unrealizedPnl"),
                  field(&T::liquidation_price, "liquidation_price", "liquidationPrice"),
                  field(&T::position_side, "position_side", "positionSide"), field(&T::margin, "margin"),
                  field(&T::initial_margin, "initial_margin", "initialMargin"), field(&T::leverage, "leverage"),
                  field(&T::exchange, "exchange"));
};

template <>
struct Describe<KN_MODEL(Balance)> {
    using T = KN_MODEL(Balance);
    static constexpr auto description =
        record<T>("Balance", field(&T::exchange, "exchange"), field(&T::coin, "coin"),
                  field(&T::wallet_balance, "wallet_balance", "walletBalance"),
                  field(&T::available_balance, "available_balance", "availableBalance"),
                  field(&T::initial_margin, "initial_margin", "initialMargin"),
                  field(&T::margin_balance, "margin_balance", "marginBalance"),
                  field(&T::maintenance_margin, "maintenance_margin", "maintenanceMargin"));
};

template <>
struct Describe<KN_MODEL(Order)> {
    using T = KN_MODEL(Order);
    static constexpr auto description = record<T>(
        "Order", field(&T::exchange_order_id, "exchange_order_id", "exchangeOrderId"),
        field(&T::client_order_id, "client_order_id", "clientOrderId"), field(&T::symbol, "symbol"),
        field(&T::time_in_force, "time_in_force", "timeInForce"), field(&T::side, "side"),
        field(&T::order_type, "order_type", "orderType"), field(&T::exchange, "exchange"), field(&T::price, "price"),
        field(&T::quantity, "quantity"), field(&T::is_reduce_only, "is_reduce_only", "isReduceOnly"));
};

template <>
struct Describe<KN_MODEL(Level)> {
    using T = KN_MODEL(Level);
    static constexpr auto description = record<T>("Level", field(&T::price, "price"), field(&T::quantity, "quantity"));
};

template <>
struct Describe<KN_MODEL(LocalOrderBookUpdate)> {
    using T = KN_MODEL(LocalOrderBookUpdate);
    static constexpr auto description =
        record<T>("LocalOrderBookUpdate", field(&T::best_bid, "best_bid", "bestBid"), field(&T::bids, "bids"),
                  field(&T::best_ask, "best_ask", "bestAsk"), field(&T::asks, "asks"), field(&T::spread, "spread"),
                  field(&T::depth, "depth"), field(&T::exchange, "exchange"));
};

template <>
struct Describe<KN_MODEL(OrderSize)> {
    using T = KN_MODEL(OrderSize);
    static constexpr auto description = record<T>("OrderSize", field(&T::unit, "unit"), field(&T::value, "value"));
};

template <>
struct Describe<KN_MODEL(OpenedTrade)> {
    using T = KN_MODEL(OpenedTrade);
    using FloatString = bindings::python::models::FloatString;
    static constexpr auto description =
        record<T>("OpenedTrade", field(&T::quantity, "quantity").with<FloatString>(), field(&T::side, "side"),
                  field(&T::entry_price, "entry_price", "entryPrice").with<FloatString>(),
                  field(&T::entry_time, "entry_time", "entryTime").with<bindings::python::models::NanosString>());
};

template <>
struct Describe<KN_MODEL(FloatWithTime)> {
    using T = KN_MODEL(FloatWithTime);
    static constexpr auto description =
        record<T>("FloatWithTime", field(&T::value, "value").with<bindings::python::models::FloatString>(),
                  field(&T::timestamp, "timestamp").with<bindings::python::models::NanosString>());
};

template <>
struct Describe<KN_MODEL(CopyTradeUpdate)> {
    using T = KN_MODEL(CopyTradeUpdate);
    static constexpr auto description = record<T>("CopyTradeUpdate", field(&T::user_id, "user_id", "userId"),
                                                  field(&T::copy_trade_id, "copy_trade_id", "copyTradeId"),
                                                  field(&T::trade_update, "trade_update", "tradeUpdate"),
                                                  field(&T::market_update, "market_update", "marketUpdate"),
                                                  field(&T::stop_update, "stop_update", "stopUpdate"));
};

template <>
struct Describe<KN_MODEL(StopParams)> {
    using T = KN_MODEL(StopParams);
    static constexpr auto description =
        record<T>("StopParams", field(&T::trigger_price, "trigger_price", "triggerPrice"),
                  field(&T::trigger_direction, "trigger_direction", "triggerDirection"));
};

template <>
struct Describe<KN_MODEL(OrderParams)> {
    using T = KN_MODEL(OrderParams);
    static constexpr auto description =
        record<T>("OrderParams", field(&T::side, "side"), field(&T::quantity, "quantity"), field(&T::limit, "limit"),
                  field(&T::stop, "stop"), field(&T::reduce, "reduce"), field(&T::symbol, "symbol"),
                  field(&T::market_price, "market_price", "marketPrice"));
};

#undef KN_MODEL

}  // namespace platform::json
