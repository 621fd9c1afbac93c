#pragma once

// The strategy's order description and the local trader's order-book records.

#include <compare>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrelon/trader/trade.h"
#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_vocabulary.h"

namespace kestrelon::trader {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Direction;
using zq_core::domain::OrderRequest;

// The trigger of a stop order.
struct StopParams {
    double trigger_price = 0.0;
    Direction trigger_direction = Direction::Up;

    friend bool operator==(const StopParams&, const StopParams&) = default;
};

// A strategy's order: market without limit and stop, limit with a limit price, stop with stop parameters.
struct OrderParams {
    OrderSide side = OrderSide::Buy;
    double quantity = 0.0;        // base units
    std::optional<double> limit;  // limit price
    std::optional<StopParams> stop;
    bool reduce = false;  // reduce-only
    CurrencyPair symbol;
    std::optional<double> market_price;  // the market price the strategy attaches

    friend bool operator==(const OrderParams&, const OrderParams&) = default;
};

// An order request with the time it was booked.
struct Order {
    OrderRequest params;
    UtcTime created_at{};
};

// Where a booked order stands: opening or closing (reduce-only), and how far it is filled.
enum class OrderPoolStage : std::uint8_t {
    OpenCreated = 0,
    OpenPartiallyFilled,
    OpenFilled,
    CloseCreated,
    ClosePartiallyFilled,
    CloseFilled,
};

// An entry of a symbol's order pool. `trades` (the entry's fills, oldest first) stays empty in the two
// Created stages.
struct OrderPoolState {
    OrderPoolStage stage = OrderPoolStage::OpenCreated;
    OrderRequest associated_order_param;
    UtcTime created_at{};
    std::vector<Trade> trades;
    double reserved = 0.0;  // balance still held for the quantity the order is expected to open

    bool is_open() const {
        return stage == OrderPoolStage::OpenCreated || stage == OrderPoolStage::OpenPartiallyFilled ||
               stage == OrderPoolStage::OpenFilled;
    }
    bool is_filled() const { return stage == OrderPoolStage::OpenFilled || stage == OrderPoolStage::CloseFilled; }
};

std::string_view name(OrderPoolStage stage);

// A symbol's order pool: client order id text to entry.
using OrderPool = std::unordered_map<std::string, OrderPoolState>;

// The key of a stop-order table, (order price, trigger price), ordered with NaN greatest.
struct StopKey {
    double price = 0.0;
    double trigger_price = 0.0;

    friend bool operator==(const StopKey& a, const StopKey& b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const StopKey& a, const StopKey& b) {
        if (auto c = total(a.price, b.price); c != 0) return c;
        return total(a.trigger_price, b.trigger_price);
    }

private:
    static std::strong_ordering total(double x, double y) {
        const bool nx = std::isnan(x);
        const bool ny = std::isnan(y);
        if (nx || ny)
            return nx == ny ? std::strong_ordering::equal
                            : (nx ? std::strong_ordering::greater : std::strong_ordering::less);
        if (x < y) return std::strong_ordering::less;
        if (x > y) return std::strong_ordering::greater;
        return std::strong_ordering::equal;
    }
};

// A symbol's untriggered stop orders, in insertion order per key.
using StopOrderTable = std::map<StopKey, std::vector<std::pair<zq_core::domain::ClientOrderId, OrderRequest>>>;

using OrderPools = std::unordered_map<CurrencyPair, OrderPool>;
using StopOrders = std::unordered_map<CurrencyPair, StopOrderTable>;

}  // namespace kestrelon::trader

template <>
struct platform::text::Debug<kestrelon::trader::OrderPoolStage> {
    static void write(std::string& out, kestrelon::trader::OrderPoolStage stage) {
        out.append(kestrelon::trader::name(stage));
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::Order> {
    static void write(std::string& out, const kestrelon::trader::Order& o) {
        DebugStruct(out, "Order").field("params", o.params).field("created_at", o.created_at).finish();
    }
};

// OpenPartiallyFilled { associated_order_param: .., created_at: .., trades: [..], reserved: 0.0 }
template <>
struct platform::text::Debug<kestrelon::trader::OrderPoolState> {
    static void write(std::string& out, const kestrelon::trader::OrderPoolState& e) {
        DebugStruct(out, kestrelon::trader::name(e.stage))
            .field("associated_order_param", e.associated_order_param)
            .field("created_at", e.created_at)
            .field("trades", e.trades)
            .field("reserved", e.reserved)
            .finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::StopKey> {
    static void write(std::string& out, const kestrelon::trader::StopKey& k) {
        DebugTuple(out, "").field(k.price).field(k.trigger_price).finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::StopParams> {
    static void write(std::string& out, const kestrelon::trader::StopParams& s) {
        DebugStruct(out, "StopParams")
            .field("trigger_price", s.trigger_price)
            .field("trigger_direction", s.trigger_direction)
            .finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::OrderParams> {
    static void write(std::string& out, const kestrelon::trader::OrderParams& p) {
        DebugStruct(out, "OrderParams")
            .field("side", p.side)
            .field("quantity", p.quantity)
            .field("limit", p.limit)
            .field("stop", p.stop)
            .field("reduce", p.reduce)
            .field("symbol", p.symbol)
            .field("market_price", p.market_price)
            .finish();
    }
};
