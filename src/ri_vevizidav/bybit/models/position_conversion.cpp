#include "ri_vevizidav/bybit/models/position_conversion.h"

#include <string>

#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::PositionMargin;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;

namespace {

// Bybit reports no leverage for some positions, and 0 for others; either way the margin is figured at 1x.
double usable_leverage(const std::optional<double>& leverage) {
    return (leverage && *leverage > 0.0) ? *leverage : 1.0;
}

std::expected<std::optional<platform::text::UtcTime>, GeneralError> updated_at(std::uint64_t millis) {
    if (millis > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::unexpected(GeneralError("invalid updated time: " + std::to_string(millis)));
    }
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(millis));
    if (!time) return std::unexpected(time.error());
    return *time;
}

// The pair of a position: the symbol information's, an option's its own, the one its orders take (the underlying's
// base, the rest of the option's name as quote: BTC/27MAR26-70000-P-USDT; zq_core/domain/option_name.h).
std::expected<CurrencyPair, GeneralError> position_pair(Exchange exchange, const std::string& symbol,
                                                        const zq_core::domain::UnifiedSymbolInfo& info) {
    if (exchange != exchanges::BybitOption) return info.symbol;
    if (!info.option_info) return std::unexpected(GeneralError("invalid option info: " + symbol));
    return zq_core::domain::option_position_pair(info.symbol.base, symbol, '-');
}

// A position's initial margin in its market's money: an inverse one's as Bybit tells it in the coin ("positionIM"),
// where the record has it; else figured from the position (zq_core/domain/unified_account.h).
double initial_margin(const UnifiedPosition& position, const std::optional<double>& told) {
    if (position.exchange == exchanges::BybitInverse && told) return *told;
    return zq_core::domain::initial_margin_of(position);
}

// What a position is worth in its pair's quote currency: an inverse position's contracts at their face value of 1 USD
// each, which needs no price (Bybit's own figure is in the coin); any other as Bybit values it.
double position_value(Exchange exchange, double size, double bybit_value) {
    return exchange == exchanges::BybitInverse ? size : bybit_value;
}

}  // namespace

std::expected<PositionSide, GeneralError> position_side(std::uint8_t position_index, std::string_view side) {
    if (side == "None" || side.empty()) {
        // A flat hedge leg is still its leg (index 1 the buy side, 2 the sell side); a flat one-way position is none.
        if (position_index == 1) return PositionSide::HedgeLong;
        if (position_index == 2) return PositionSide::HedgeShort;
        return PositionSide::Closed;
    }
    const bool buy = side == "Buy";
    const bool sell = side == "Sell";
    if (buy || sell) {
        if (position_index == 0) return buy ? PositionSide::OneWayLong : PositionSide::OneWayShort;
        if (position_index == 1 || position_index == 2) return buy ? PositionSide::HedgeLong : PositionSide::HedgeShort;
    }
    return std::unexpected(GeneralError("invalid position index: " + std::to_string(position_index)));
}

std::expected<PositionMargin, GeneralError> position_margin(std::uint8_t trade_mode) {
    if (trade_mode == 0) return PositionMargin::Cross;
    if (trade_mode == 1) return PositionMargin::Isolated;
    return std::unexpected(GeneralError("invalid trade mode: " + std::to_string(trade_mode)));
}

std::expected<UnifiedPosition, GeneralError> to_unified_position(const PositionInfo& position, Exchange exchange,
                                                                 const SymbolInfoMap& symbols) {
    const auto side = position_side(position.position_index, position.side);
    if (!side) return std::unexpected(side.error());
    const auto margin = position_margin(position.trade_mode);
    if (!margin) return std::unexpected(margin.error());
    const auto found = symbols.find(position.symbol);
    if (found == symbols.end()) {
        return std::unexpected(GeneralError("cannot find symbol info for symbol: " + position.symbol));
    }

    auto pair = position_pair(exchange, position.symbol, found->second);
    if (!pair) return std::unexpected(pair.error());
    UnifiedPosition out;
    out.symbol = std::move(*pair);
    out.quantity = position.size;
    out.value = position_value(exchange, position.size, position.position_value.value_or(0.0));
    out.entry_price = position.average_entry_price.value_or(0.0);
    out.cumulative_realized_pnl = position.cum_realised_pnl;
    out.unrealized_pnl = position.unrealised_pnl.value_or(0.0);
    out.liquidation_price = position.liquidation_price.value_or(0.0);
    out.position_side = *side;
    out.margin = *margin;
    out.leverage = usable_leverage(position.leverage);
    out.exchange = exchange;
    out.initial_margin = initial_margin(out, position.position_im);
    if (position.updated_time) {
        auto time = updated_at(*position.updated_time);
        if (!time) return std::unexpected(time.error());
        out.updated_time = *time;
    }
    return out;
}

std::expected<UnifiedPosition, GeneralError> to_unified_position(const Position& position, Exchange exchange,
                                                                 const SymbolInfoMap& symbols) {
    const auto found = symbols.find(position.symbol);
    if (found == symbols.end()) {
        return std::unexpected(GeneralError("Cannot find symbol info for " + position.symbol + " in exchange " +
                                            platform::text::display(exchange)));
    }
    const auto side = position_side(position.position_index, position.side);
    if (!side) return std::unexpected(side.error());
    const auto margin = position_margin(position.trade_mode);
    if (!margin) return std::unexpected(margin.error());

    auto pair = position_pair(exchange, position.symbol, found->second);
    if (!pair) return std::unexpected(pair.error());
    UnifiedPosition out;
    out.symbol = std::move(*pair);
    out.quantity = position.size;
    out.value = position_value(exchange, position.size, position.position_value);
    out.entry_price = position.entry_price;
    out.cumulative_realized_pnl = position.cum_realised_pnl;
    out.unrealized_pnl = position.unrealised_pnl;
    out.liquidation_price = position.liquidation_price.value_or(0.0);
    out.position_side = *side;
    out.margin = *margin;
    out.leverage = usable_leverage(position.leverage);
    out.exchange = exchange;
    out.initial_margin = initial_margin(out, position.position_im);
    if (position.updated_time) {
        auto time = updated_at(*position.updated_time);
        if (!time) return std::unexpected(time.error());
        out.updated_time = *time;
    }
    return out;
}

}  // namespace ri_vevizidav::bybit::models
