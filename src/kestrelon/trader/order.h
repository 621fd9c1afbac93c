#pragma once

// The strategy's order description and the local trader's order-book records.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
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

// Where a booked order stands: opening or closing (reduce-only), and how far it is filled.
enum class OrderPoolStage : std::uint8_t {
    OpenCreated = 0,
    OpenPartiallyFilled,
    OpenFilled,
    CloseCreated,
    ClosePartiallyFilled,
    CloseFilled,
};

std::string_view name(OrderPoolStage stage);

// Which way the market moves to reach a stop's trigger: up to a trigger above the price at placement, down to one
// below it; a trigger at that price the way the order names, or either way when it names none.
enum class StopDirection : std::uint8_t { Rise, Fall, Either };

// The trigger of a booked stop order and the way the market reaches it.
struct StopKey {
    double price = 0.0;  // the market's price when the order was placed
    double trigger_price = 0.0;
    StopDirection direction = StopDirection::Either;

    // The key of a stop placed while the market stood at `price`: rising when the trigger is above it, falling when
    // below; at it, the `given` direction decides (`Up` rising, `Down` falling), either way without one (NaN counts
    // as above every number).
    static StopKey placed(double price, double trigger_price, std::optional<Direction> given = std::nullopt);

    friend bool operator==(const StopKey&, const StopKey&) = default;
};

// The take-profit and stop-loss an entry carries. Each fill of the entry brings a pair of reduce-only exits for the
// quantity it opened: a limit order at the take-profit and a stop-market order triggered at the stop-loss.
struct Exits {
    std::optional<double> take_profit;
    std::optional<double> stop_loss;

    bool any() const { return take_profit || stop_loss; }
    friend bool operator==(const Exits&, const Exits&) = default;
};

// An entry of a symbol's order pool. `trades` (the entry's fills, oldest first) stays empty in the two Created
// stages.
struct OrderPoolState {
    OrderPoolStage stage = OrderPoolStage::OpenCreated;
    OrderRequest associated_order_param;
    UtcTime created_at{};
    std::vector<Trade> trades;
    double reserved = 0.0;  // balance still held for the quantity the order is expected to open
    // The price the reservation was set aside at (the order's booked price): each opening fill gives back its part of
    // it at that price, whatever the fill's own price (a triggered stop-market order fills at its trigger).
    double reserved_price = 0.0;
    std::optional<StopKey> stop;         // a stop order not triggered yet
    Exits exits;                         // what each fill of this entry brings
    std::optional<std::string> sibling;  // the other exit of this exit's pair, ended by this one's first fill
    bool is_exit = false;                // an exit an entry's fill brought: it ends with the position it protects
    // The moment the order was placed at (trader/simulator/market_clock.h): it acts only on candles that begin at or
    // after it. A triggered stop order's is the moment of its trigger.
    UtcTime placed_at{};

    bool is_open() const {
        return stage == OrderPoolStage::OpenCreated || stage == OrderPoolStage::OpenPartiallyFilled ||
               stage == OrderPoolStage::OpenFilled;
    }
    bool is_filled() const { return stage == OrderPoolStage::OpenFilled || stage == OrderPoolStage::CloseFilled; }
};

// A symbol's order pool: its booked orders by client order id, kept in booking order. Everything that walks the
// pool (the candle pass, closing a position, the end of a pass) takes the orders in that order, so a backtest does
// the same every run whatever ids its orders got. The pool also indexes its orders by what makes a candle reach
// them, so that a candle's pass looks only at the orders its range reaches, its exits by side and its reduce-only
// orders. Booking, looking up, reindexing and removing cost O(log n).
class OrderPool {
public:
    // What makes a candle reach an entry: its untriggered stop's trigger (a rising stop: the high at or above it; a
    // falling stop: the low at or below it; one reached either way: every candle), a buy limit's price (the low at or
    // below it), a sell limit's (the high at or above it), or nothing but the candle itself (a resting market order,
    // which every candle reaches). None: no candle reaches it (an order type the pass does not fill, a stop order
    // before its key is set, a NaN price or trigger).
    enum class Reach : std::uint8_t { None, RisingStop, FallingStop, EitherStop, BuyLimit, SellLimit, Market };

    struct Slot {
        std::uint64_t sequence;  // booking order: each entry's number is higher than every earlier entry's
        std::string id;
        OrderPoolState state;
        // Where the index holds the entry (the pool's own bookkeeping: see reindex).
        Reach reach = Reach::None;
        double reach_price = 0.0;
        std::optional<OrderSide> exit_side;
        bool reduce_only = false;
    };
    using Slots = std::map<std::uint64_t, Slot>;  // by booking sequence
    using const_iterator = Slots::const_iterator;

    // Books `state` under `id` (not booked yet) as the latest entry.
    OrderPoolState& add(std::string id, OrderPoolState state);
    bool erase(const std::string& id);
    void clear();
    // Brings the index up to date with the entry under `id` after a change of what makes a candle reach it (its stop
    // key, order type, side or price) or of its mark as an exit. Every other change of an entry leaves the index as
    // it is.
    void reindex(const std::string& id);

    OrderPoolState* find(const std::string& id);
    const OrderPoolState* find(const std::string& id) const;
    bool contains(const std::string& id) const { return index_.contains(id); }
    // The entry under `id`; throws std::out_of_range when there is none.
    const OrderPoolState& at(const std::string& id) const;

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const_iterator begin() const { return slots_.begin(); }
    const_iterator end() const { return slots_.end(); }

    // The sequences, in booking order, of the entries a range from `low` to `high` reaches: the untriggered stops it
    // reaches or lies beyond in their direction (rising stops at or below `high`, falling ones at or above `low`,
    // those reached either way), and the resting market orders and limit orders whose price it reaches. A walk over
    // them during which entries may leave or be booked takes each by `slot`, which skips those that left.
    std::vector<std::uint64_t> stops_reached(double low, double high) const;
    std::vector<std::uint64_t> resting_reached(double low, double high) const;
    // The entry booked under `sequence`; none when it has left.
    Slot* slot(std::uint64_t sequence);
    // The ids of the exits of `side`, in booking order.
    std::vector<std::string> exits(OrderSide side) const;
    // The ids of the reduce-only orders, in booking order.
    std::vector<std::string> reduce_only() const;
    // The ids of every order, in booking order.
    std::vector<std::string> ids() const;

private:
    using PriceIndex = std::set<std::pair<double, std::uint64_t>>;  // (price, sequence)

    void enter_indexes(Slot& slot);
    void leave_indexes(const Slot& slot);
    std::vector<std::string> ids_of(const std::set<std::uint64_t>& sequences) const;

    Slots slots_;
    std::unordered_map<std::string, Slots::iterator> index_;
    std::uint64_t next_ = 1;
    PriceIndex rising_stops_;  // by trigger
    PriceIndex falling_stops_;
    std::set<std::uint64_t> either_stops_;
    PriceIndex buy_limits_;
    PriceIndex sell_limits_;
    std::set<std::uint64_t> markets_;
    std::set<std::uint64_t> exits_[2];  // Buy, Sell
    std::set<std::uint64_t> reduce_only_;
};

using OrderPools = std::unordered_map<CurrencyPair, OrderPool>;

}  // namespace kestrelon::trader

template <>
struct platform::text::Debug<kestrelon::trader::OrderPoolStage> {
    static void write(std::string& out, kestrelon::trader::OrderPoolStage stage) {
        out.append(kestrelon::trader::name(stage));
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::StopDirection> {
    static void write(std::string& out, kestrelon::trader::StopDirection direction) {
        using kestrelon::trader::StopDirection;
        out += direction == StopDirection::Rise ? "Rise" : direction == StopDirection::Fall ? "Fall" : "Either";
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::StopKey> {
    static void write(std::string& out, const kestrelon::trader::StopKey& k) {
        DebugTuple(out, "").field(k.price).field(k.trigger_price).field(k.direction).finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::Exits> {
    static void write(std::string& out, const kestrelon::trader::Exits& e) {
        DebugStruct(out, "Exits").field("take_profit", e.take_profit).field("stop_loss", e.stop_loss).finish();
    }
};

// OpenPartiallyFilled { associated_order_param: .., created_at: .., trades: [..], reserved: 0.0, stop: None, .. }
template <>
struct platform::text::Debug<kestrelon::trader::OrderPoolState> {
    static void write(std::string& out, const kestrelon::trader::OrderPoolState& e) {
        DebugStruct(out, kestrelon::trader::name(e.stage))
            .field("associated_order_param", e.associated_order_param)
            .field("created_at", e.created_at)
            .field("trades", e.trades)
            .field("reserved", e.reserved)
            .field("reserved_price", e.reserved_price)
            .field("stop", e.stop)
            .field("exits", e.exits)
            .field("sibling", e.sibling)
            .field("is_exit", e.is_exit)
            .field("placed_at", e.placed_at)
            .finish();
    }
};

// {"id": entry, ...} in booking order.
template <>
struct platform::text::Debug<kestrelon::trader::OrderPool> {
    static void write(std::string& out, const kestrelon::trader::OrderPool& pool) {
        DebugMap map(out);
        for (const auto& [sequence, slot] : pool) map.entry(slot.id, slot.state);
        map.finish();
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
