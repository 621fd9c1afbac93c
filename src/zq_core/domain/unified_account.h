#pragma once

// Unified balance and position records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"

namespace zq_core::domain {

enum class PositionSide : std::uint8_t { Closed = 0, OneWayLong, OneWayShort, HedgeLong, HedgeShort };
enum class PositionMargin : std::uint8_t { Cross = 0, Isolated };

constexpr std::string_view name(PositionSide side) {
    switch (side) {
        case PositionSide::OneWayLong: return "OneWayLong";
        case PositionSide::OneWayShort: return "OneWayShort";
        case PositionSide::HedgeLong: return "HedgeLong";
        case PositionSide::HedgeShort: return "HedgeShort";
        case PositionSide::Closed: break;
    }
    return "Closed";
}

constexpr std::string_view name(PositionMargin margin) {
    return margin == PositionMargin::Isolated ? "Isolated" : "Cross";
}

// One coin of an account. The three margin figures belong to the whole account: where an exchange reports
// them once per account, every coin of that account carries the same values.
struct UnifiedBalance {
    Exchange exchange = kDefaultExchange;
    std::string coin;
    double wallet_balance = 0.0;
    double available_balance = 0.0;
    std::optional<double> initial_margin;
    std::optional<double> margin_balance;
    std::optional<double> maintenance_margin;

    friend bool operator==(const UnifiedBalance&, const UnifiedBalance&) = default;
};

// One open position. `quantity` is never negative; the direction is in `position_side`.
struct UnifiedPosition {
    CurrencyPair symbol;
    double quantity = 0.0;
    double value = 0.0;
    double entry_price = 0.0;
    std::optional<double> cumulative_realized_pnl;
    double unrealized_pnl = 0.0;
    double liquidation_price = 0.0;
    PositionSide position_side = PositionSide::Closed;
    PositionMargin margin = PositionMargin::Cross;
    double initial_margin = 0.0;  // in the market's money (initial_margin_of), or the venue's own figure
    double leverage = 0.0;
    std::optional<platform::text::UtcTime> updated_time;
    Exchange exchange = kDefaultExchange;

    friend bool operator==(const UnifiedPosition&, const UnifiedPosition&) = default;
};

// a * b / c under the floating-point rules (a zero c gives an infinity or NaN, never an error).
constexpr double mul_div(double a, double b, double c) { return a * b / c; }

// A position's initial margin in its market's money, of its quantity, value, entry price, leverage and market:
// quantity × entry price ÷ leverage, in the quote currency; on an inverse market, settled in the coin, its value (its
// contracts' face value in the quote currency) ÷ entry price ÷ leverage: 300 USD of BTCUSD at 27,464.5 are
// 0.0010923 BTC at 10x; without an entry price, 0. A zero leverage gives an infinity or NaN, as mul_div does.
double initial_margin_of(const UnifiedPosition& position);

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::PositionSide> {
    static void write(std::string& out, zq_core::domain::PositionSide v) { out.append(zq_core::domain::name(v)); }
};

template <>
struct platform::text::Debug<zq_core::domain::PositionMargin> {
    static void write(std::string& out, zq_core::domain::PositionMargin v) { out.append(zq_core::domain::name(v)); }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedBalance> {
    static void write(std::string& out, const zq_core::domain::UnifiedBalance& b) {
        DebugStruct(out, "UnifiedBalance")
            .field("exchange", b.exchange)
            .field("coin", b.coin)
            .field("wallet_balance", b.wallet_balance)
            .field("available_balance", b.available_balance)
            .field("initial_margin", b.initial_margin)
            .field("margin_balance", b.margin_balance)
            .field("maintenance_margin", b.maintenance_margin)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedPosition> {
    static void write(std::string& out, const zq_core::domain::UnifiedPosition& p) {
        DebugStruct(out, "UnifiedPosition")
            .field("symbol", p.symbol)
            .field("quantity", p.quantity)
            .field("value", p.value)
            .field("entry_price", p.entry_price)
            .field("cumulative_realized_pnl", p.cumulative_realized_pnl)
            .field("unrealized_pnl", p.unrealized_pnl)
            .field("liquidation_price", p.liquidation_price)
            .field("position_side", p.position_side)
            .field("margin", p.margin)
            .field("initial_margin", p.initial_margin)
            .field("leverage", p.leverage)
            .field("updated_time", p.updated_time)
            .field("exchange", p.exchange)
            .finish();
    }
};
