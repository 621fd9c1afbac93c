/*
 * Turns position records, from account events and from position risk queries, into unified
 * positions. Both conversions first look up the symbol and settle side, margin mode and time,
 * returning the first error, then let told_position fill the common part and add what their own
 * source knows. open_positions applies the query conversion to a whole answer, and held_symbols
 * lists the symbols with a non-zero amount. The symbol table comes from the caller and is only
 * read.
 */
#include "ri_vevizidav/binance/models/position_risk.h"

#include <cmath>

#include "ri_vevizidav/binance/models/account_update.h"

namespace ri_vevizidav::binance::models {

using zq_core::domain::GeneralError;
using zq_core::domain::PositionMargin;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;

namespace {

// What the position is worth in the pair's quote currency: on a coin-margined market its contracts' face value
// (contracts × the contract size in USD: 125 BTCUSD_PERP of 100 USD are 12,500 USD), which needs no price; else
// its quantity at the entry price.
double position_value(double quantity, double entry_price, zq_core::domain::Exchange exchange,
                      const zq_core::domain::UnifiedSymbolInfo& info) {
    // Both conditions are needed: the second guards the dereference, and an inverse market without
    // a contract size falls through to the entry price formula.
    if (zq_core::domain::is_inverse(exchange) && info.quanto_multiplier) return quantity * *info.quanto_multiplier;
    return quantity * entry_price;
}

// The side of an amount on a leg: a hedge leg keeps its side even flat (the leg is what closed).
std::expected<PositionSide, GeneralError> side_of(EventPositionSide leg, double amount) {
    // Hedge legs return before the amount is looked at, so neither its sign nor a NaN matters for
    // them; only Both goes on to the sign test.
    switch (leg) {
        case EventPositionSide::Long: return PositionSide::HedgeLong;
        case EventPositionSide::Short: return PositionSide::HedgeShort;
        case EventPositionSide::Both: break;
    }
    // NaN compares false with both > and <, so without this check it would pass for a Closed
    // position.
    if (std::isnan(amount)) return std::unexpected(GeneralError("Unable to determine position side"));
    // In one-way mode the sign is the side: 0.5 gives OneWayLong, -0.5 OneWayShort and 0 Closed.
    return amount > 0.0 ? PositionSide::OneWayLong : amount < 0.0 ? PositionSide::OneWayShort : PositionSide::Closed;
}

// Only these two lower-case texts are known; anything else, an empty text included, fails the
// conversion instead of falling back to a default mode.
std::expected<PositionMargin, GeneralError> margin_of(const std::string& margin_type) {
    if (margin_type == "isolated") return PositionMargin::Isolated;
    if (margin_type == "cross") return PositionMargin::Cross;
    return std::unexpected(GeneralError("Unknown margin type: " + margin_type));
}

// What both records tell alike: the pair of `info`, the amount's magnitude and its value, the entry price, the
// margin mode, the side, the time and the market.
UnifiedPosition told_position(const zq_core::domain::UnifiedSymbolInfo& info, double amount, double entry_price,
                              zq_core::domain::Exchange exchange, PositionMargin margin, PositionSide side,
                              platform::text::UtcTime updated) {
    UnifiedPosition out;
    out.symbol = info.symbol;
    // The sign is dropped because the side already carries it, and the value is computed from this
    // magnitude, so quantity must be set first. An amount of -2 at entry price 100 on a linear
    // market gives quantity 2 and value 200.
    out.quantity = std::fabs(amount);
    out.value = position_value(out.quantity, entry_price, exchange, info);
    out.entry_price = entry_price;
    out.margin = margin;
    out.position_side = side;
    out.updated_time = updated;
    out.exchange = exchange;
    return out;
}

}  // namespace

// The time comes from the event, not the position, and leverage is passed in by the caller because
// it is not taken from the position entry.
std::expected<UnifiedPosition, GeneralError> event_into_unified(const EventPosition& position,
                                                                zq_core::domain::Exchange exchange,
                                                                const SymbolInfoMap& symbol_infos,
                                                                std::uint64_t event_time,
                                                                std::optional<double> leverage) {
    const auto found = symbol_infos.find(position.symbol);
    if (found == symbol_infos.end()) return std::unexpected(GeneralError("Symbol " + position.symbol + " not found"));
    auto side = side_of(position.position_side, position.position_amount);
    if (!side) return std::unexpected(std::move(side.error()));
    auto margin = margin_of(position.margin_type);
    if (!margin) return std::unexpected(std::move(margin.error()));
    auto updated = time_of_millis(event_time, "E", position.symbol);
    if (!updated) return std::unexpected(std::move(updated.error()));

    UnifiedPosition out = told_position(found->second, position.position_amount, position.entry_price, exchange,
                                        *margin, *side, *updated);
    out.cumulative_realized_pnl = position.accumulated_realized;
    out.unrealized_pnl = position.unrealized_pnl;
    // Without a leverage, both it and the initial margin keep the defaults of UnifiedPosition, so
    // a caller that needs them has to supply one.
    if (leverage) {
        out.leverage = *leverage;
        // Computed from the position itself, so it comes after the value and the leverage are set;
        // moved up, it would work from defaults.
        out.initial_margin = zq_core::domain::initial_margin_of(out);
    }
    return out;
}

std::expected<UnifiedPosition, GeneralError> into_unified(const PositionRisk& position,
                                                          zq_core::domain::Exchange exchange,
                                                          const SymbolInfoMap& symbol_infos) {
    const auto found = symbol_infos.find(position.symbol);
    if (found == symbol_infos.end()) return std::unexpected(GeneralError("Symbol " + position.symbol + " not found"));
    // Leverage arrives as text here. One that does not parse fails the whole record, but only
    // after the symbol was found, so an unknown symbol is reported first.
    const auto leverage = zq_core::utils::parse_float_text(position.leverage);
    if (!leverage) return std::unexpected(GeneralError(leverage.error()));

    auto side = side_of(position.position_side, position.position_amount);
    if (!side) return std::unexpected(std::move(side.error()));
    auto margin = margin_of(position.margin_type);
    if (!margin) return std::unexpected(std::move(margin.error()));
    auto updated = time_of_millis(position.update_time, "updateTime", position.symbol);
    if (!updated) return std::unexpected(std::move(updated.error()));

    UnifiedPosition out = told_position(found->second, position.position_amount, position.entry_price, exchange,
                                        *margin, *side, *updated);
    out.unrealized_pnl = position.unrealized_profit;
    out.liquidation_price = position.liquidation_price;
    out.leverage = *leverage;
    out.initial_margin = zq_core::domain::initial_margin_of(out);
    return out;
}

std::expected<std::vector<UnifiedPosition>, GeneralError> open_positions(const std::vector<PositionRisk>& records,
                                                                         zq_core::domain::Exchange exchange,
                                                                         const SymbolInfoMap& symbol_infos) {
    std::vector<UnifiedPosition> out;
    out.reserve(records.size());
    for (const auto& record : records) {
        // A flat record of an unlisted symbol is passed over, since it would otherwise fail the
        // whole answer. With a non-zero amount the same symbol is still an error, and a flat
        // record of a listed symbol is kept, as Closed or with its hedge side.
        if (record.position_amount == 0.0 && !symbol_infos.contains(record.symbol)) continue;
        auto position = into_unified(record, exchange, symbol_infos);
        // One failing record discards the positions already converted, so the caller gets either
        // the complete list or an error, never a part.
        if (!position) return std::unexpected(std::move(position.error()));
        out.push_back(std::move(*position));
    }
    return out;
}

// Works on the raw records and needs no symbol table. Order is kept and duplicates are not
// removed: a symbol with both hedge legs open appears twice.
std::vector<std::string> held_symbols(const std::vector<PositionRisk>& records) {
    std::vector<std::string> symbols;
    for (const auto& record : records) {
        // NaN differs from 0.0, so a record with such an amount counts as held.
        if (record.position_amount != 0.0) symbols.push_back(record.symbol);
    }
    return symbols;
}

}  // namespace ri_vevizidav::binance::models
