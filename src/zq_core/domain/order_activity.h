#pragma once

// What the REST adapters tell of orders read back: an order as listed, its state, the account's fills and what an
// account's orders did since a time (what a trader whose order stream was down learns its account from).

#include <optional>
#include <string>
#include <vector>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_vocabulary.h"

namespace zq_core::domain {

using UtcTime = platform::text::UtcTime;

// An exit the exchange made of another order's fill (its take-profit or stop-loss: an order of its own, with its
// own exchange id and no client order id), as its record tells it.
struct ExchangeExit {
    std::string kind;                    // the exchange's own name: "PartialTakeProfit", "StopLoss", ...
    std::string parent_client_order_id;  // the order it was made from, by its client order id; empty: not named

    friend bool operator==(const ExchangeExit&, const ExchangeExit&) = default;
};

// An order as read back from the exchange: the unified fields without the raw record, price and quantity known.
struct UnifiedGetOrder {
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    std::optional<std::string> symbol;
    std::optional<TimeInForce> time_in_force;
    std::optional<OrderSide> side;
    std::optional<OrderType> order_type;
    Exchange exchange = kDefaultExchange;
    double price = 0.0;
    double quantity = 0.0;
    std::optional<bool> is_reduce_only;
    // What the order has filled so far, where the exchange tells it (see UnifiedOrder).
    std::optional<double> filled_quantity;
    std::optional<double> filled_value;
    std::optional<double> average_price;
    // Set for an exit the exchange made of another order's fill.
    std::optional<ExchangeExit> exit_of;

    friend bool operator==(const UnifiedGetOrder&, const UnifiedGetOrder&) = default;
};

// One order asked by its id, open or ended: as read back, its status, and when it was created and last changed,
// where the exchange's record tells them.
struct UnifiedOrderState {
    UnifiedGetOrder order;
    std::optional<OrderStatus> status;
    std::optional<UtcTime> created_time;
    std::optional<UtcTime> updated_time;

    friend bool operator==(const UnifiedOrderState&, const UnifiedOrderState&) = default;
};

// One fill of an order (one execution of the exchange), as the exchange's list of the account's fills or its stream
// tells it: its quantity at its own price, known by the exchange's id of the execution.
struct UnifiedFill {
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    std::string fill_id;  // the exchange's id of the fill
    double price = 0.0;
    double quantity = 0.0;
    std::optional<double> value;  // in the quote currency, in the base coin for inverse contracts
    UtcTime time{};
    // What the fill tells of its order, where the exchange's record does: an order known by its fills alone is told
    // from them. Its side, type, quantity and price, and what it left unfilled.
    std::optional<OrderSide> side;
    std::optional<OrderType> order_type;
    std::optional<double> order_quantity;
    std::optional<double> order_price;
    std::optional<double> leaves_quantity;
    // The order's symbol, where the fill comes on its own (a stream's push); the REST answers are asked per symbol.
    std::optional<CurrencyPair> symbol;
    // The kind of exit the order is, where the fill's record tells it (`ExchangeExit::kind`): an exit the exchange made
    // of another order's fill, which the fill does not name.
    std::optional<std::string> exit_kind;
    // The fee the fill paid and the coin it was paid in ("BTC", "USDT"), where the record tells them.
    std::optional<double> fee;
    std::optional<std::string> fee_coin;
    // The record told no time of its own: `time` is this machine's, as the fill arrived.
    bool timed_on_arrival = false;

    friend bool operator==(const UnifiedFill&, const UnifiedFill&) = default;
};

// A record of an exchange's answer that did not read: the order it names (empty when it names none) and why.
struct UnreadOrderRecord {
    std::string order_id;
    std::string reason;

    friend bool operator==(const UnreadOrderRecord&, const UnreadOrderRecord&) = default;
};

// What an account's orders of one symbol are now and did since a time: what a trader whose order stream was down
// learns its account from. `open`: the orders open now; `changed`: the orders the exchange's order history lists
// since then (ended ones); `fills`: every fill since then. Each record of the answers is read on its own: one that
// does not read is in `unread`, and the others are kept.
struct UnifiedOrderActivity {
    std::vector<UnifiedOrderState> open;
    std::vector<UnifiedOrderState> changed;
    std::vector<UnifiedFill> fills;
    std::vector<UnreadOrderRecord> unread;

    friend bool operator==(const UnifiedOrderActivity&, const UnifiedOrderActivity&) = default;
};

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::ExchangeExit> {
    static void write(std::string& out, const zq_core::domain::ExchangeExit& e) {
        DebugStruct(out, "ExchangeExit")
            .field("kind", e.kind)
            .field("parent_client_order_id", e.parent_client_order_id)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedGetOrder> {
    static void write(std::string& out, const zq_core::domain::UnifiedGetOrder& o) {
        DebugStruct(out, "UnifiedGetOrder")
            .field("exchange_order_id", o.exchange_order_id)
            .field("client_order_id", o.client_order_id)
            .field("symbol", o.symbol)
            .field("time_in_force", o.time_in_force)
            .field("side", o.side)
            .field("order_type", o.order_type)
            .field("exchange", o.exchange)
            .field("price", o.price)
            .field("quantity", o.quantity)
            .field("is_reduce_only", o.is_reduce_only)
            .field("filled_quantity", o.filled_quantity)
            .field("filled_value", o.filled_value)
            .field("average_price", o.average_price)
            .field("exit_of", o.exit_of)
            .finish();
    }
};
