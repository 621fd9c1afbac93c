/*
 * Turns one position record from the private stream into the unified position. The record's
 * instrument id is looked up in the symbol map first, because that entry supplies the multiplier
 * or precision which turns contracts into a quantity. The sign of the raw size is then split off:
 * the quantity holds the magnitude and the side holds the direction. Two small helpers translate
 * the side and margin words, and each can refuse the whole record. An option also gets a longer
 * quote, built from its listing rather than from the record.
 */
#include "ri_vevizidav/okx/models/ws_position_conversion.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::okx::ws_models {

using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::PositionMargin;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;

namespace {

// Takes the signed size, since "net" has no direction of its own: -7 gives OneWayShort, 7 gives
// OneWayLong.
std::expected<PositionSide, GeneralError> side_of(const std::string& side, double quantity) {
    if (side == "net") {
        // Comes before the sign test because -0.0 equals 0.0 yet has its sign bit set; in the
        // other order a flat position could read as short.
        if (quantity == 0.0) return PositionSide::Closed;
        return std::signbit(quantity) ? PositionSide::OneWayShort : PositionSide::OneWayLong;
    }
    // A hedge leg keeps its side when flat: the leg is what closed.
    if (side == "long") return PositionSide::HedgeLong;
    if (side == "short") return PositionSide::HedgeShort;
    // An unknown or empty side word is refused only while something is held, so a flat record
    // still converts.
    if (quantity == 0.0) return PositionSide::Closed;
    return std::unexpected(GeneralError("invalid position side: " + side));
}

std::expected<PositionMargin, GeneralError> margin_of(const std::string& mode) {
    if (mode == "cross") return PositionMargin::Cross;
    if (mode == "isolated") return PositionMargin::Isolated;
    return std::unexpected(GeneralError("invalid trade mode: " + mode));
}

// The pair, with an option's expiry, strike and kind after its quote.
CurrencyPair unified_symbol(const zq_core::domain::UnifiedSymbolInfo& info) {
    if (!info.option_info) return info.symbol;
    const auto& option = *info.option_info;
    // A calendar date can be built only from whole days, so the time of day is dropped first:
    // 2024-06-28 08:00 becomes 2024-06-28.
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(option.delivery_time)};
    // Year, month and day are padded to two digits each, which keeps the date part six characters
    // long: 2024, 6 and 28 give 240628.
    auto quote =
        fmt::format("{}-{:02}{:02}{:02}-{}-{}", info.symbol.quote, static_cast<int>(day.year()) % 100,
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                    platform::text::float_display(option.price), zq_core::domain::option_letter(option.option_type));
    return CurrencyPair(info.symbol.base, std::move(quote));
}

}  // namespace

std::expected<UnifiedPosition, GeneralError> to_unified_position(const Position& position,
                                                                 zq_core::domain::Exchange exchange,
                                                                 const models::SymbolInfoMap& symbols,
                                                                 PositionRules rules) {
    const auto found = symbols.find(position.inst_id);
    if (found == symbols.end()) {
        return std::unexpected(GeneralError("Cannot find symbol info for " + position.inst_id + " in exchange " +
                                            platform::text::display(exchange)));
    }
    const auto& info = found->second;
    const double pos = position.pos_qty.value_or(0.0);
    // The step of one quantity unit, used when the instrument has no multiplier: a precision of 2
    // gives 0.01, so 125 contracts become 1.25.
    const double scale = 1.0 / std::pow(10.0, info.quantity_precision);

    // What is held ("pos"), not what can be closed ("availPos", less what resting close orders hold).
    UnifiedPosition unified;
    if (rules == PositionRules::Swap) {
        // The absolute value is taken after scaling, so -125 contracts of 100 give 12500; the
        // direction survives in `pos`.
        unified.quantity = std::fabs(info.quanto_multiplier ? pos * *info.quanto_multiplier : pos * scale);
    } else {
        // An option's contracts in its underlying, the unit its orders take (its contract value × multiplier).
        const double contracts = std::fabs(pos);
        unified.quantity = info.quanto_multiplier ? zq_core::utils::decimal_product(contracts, *info.quanto_multiplier)
                                                  : contracts * scale;
    }
    // An inverse swap's quantity is its contracts' face value already, in the quote currency orders are placed in.
    const bool face_value = rules == PositionRules::Swap && zq_core::domain::is_inverse(exchange);
    unified.value = face_value ? unified.quantity : position.notional_usd.value_or(0.0);
    unified.entry_price = position.avg_price.value_or(0.0);
    unified.unrealized_pnl = position.upl.value_or(0.0);
    unified.liquidation_price = position.liq_price.value_or(0.0);
    // Reads `pos` rather than the unified quantity, which has already lost its sign.
    auto side = side_of(position.pos_side, pos);
    if (!side) return std::unexpected(std::move(side.error()));
    auto margin = margin_of(position.mgn_mode);
    if (!margin) return std::unexpected(std::move(margin.error()));
    unified.position_side = *side;
    unified.margin = *margin;
    // The default of 1.0 also matters below, where leverage is the divisor of the computed margin.
    unified.leverage = position.lever.value_or(1.0);
    if (position.imr) {
        unified.initial_margin = *position.imr;
    } else if (rules == PositionRules::Option) {
        // Needs quantity, entry price and leverage to be set already. With 2 held at 0.05 and
        // leverage 1, the margin is 0.1. A swap without "imr" keeps the field's default instead.
        unified.initial_margin = zq_core::domain::mul_div(unified.quantity, unified.entry_price, unified.leverage);
    }
    unified.symbol = rules == PositionRules::Option ? unified_symbol(info) : info.symbol;
    // The bound is checked before the cast: a larger unsigned value would turn negative and name a
    // moment before 1970.
    if (position.u_time && *position.u_time <= static_cast<std::uint64_t>(INT64_MAX)) {
        if (auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(*position.u_time))) {
            unified.updated_time = *time;
        }
    }
    unified.exchange = exchange;
    return unified;
}

}  // namespace ri_vevizidav::okx::ws_models
