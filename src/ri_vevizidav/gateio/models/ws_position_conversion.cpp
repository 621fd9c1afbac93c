/*
 * Turns one position of the private stream, futures or options, into the unified position under
 * its market's rules. Both public overloads gather what is needed in one Facts, and convert does
 * the rest for either form, asking side_of for the side. Each check returns at its first failure,
 * so the order of the steps decides which error a position with several problems reports. Nothing
 * is kept between calls.
 */
#include "ri_vevizidav/gateio/models/ws_position_conversion.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/text/display.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::gateio::ws_models {

using zq_core::domain::GeneralError;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;

namespace {

// What the conversion reads of either form of position.
struct Facts {
    // Borrowed from the position, as is the mode below: a Facts must not outlive the position it
    // was made from.
    const std::string& contract;
    double size;
    double entry_price;
    double realised_pnl;
    std::uint64_t time_ms;
    // May be null only with ModeTable::None, since side_of dereferences it under the other tables.
    const std::string* mode;  // none for options
    double leverage;
    double liq_price;
    double margin;
};

std::expected<PositionSide, GeneralError> side_of(const Facts& facts, ModeTable modes) {
    // Size 0 counts as long here; the flat check at the end settles what it becomes.
    const bool long_side = facts.size >= 0;
    std::optional<PositionSide> side;
    if (modes == ModeTable::None) {
        side = long_side ? PositionSide::OneWayLong : PositionSide::OneWayShort;
    } else if (*facts.mode == "single") {
        side = long_side ? PositionSide::OneWayLong : PositionSide::OneWayShort;
    } else if (*facts.mode == "dual_long") {
        // A dual leg's name decides alone, whatever the sign of size.
        side = PositionSide::HedgeLong;
    } else if (*facts.mode == "dual_short") {
        side = PositionSide::HedgeShort;
    } else if (modes == ModeTable::Inverse && *facts.mode == "hedge") {
        side = long_side ? PositionSide::HedgeLong : PositionSide::HedgeShort;
    }
    // With ModeTable::None the side is always set by now, so a null mode is not reached here. A
    // futures mode that was left out or did not read arrives as empty text, hence its own message.
    if (!side && facts.mode->empty()) return std::unexpected(GeneralError("missing or unreadable field `mode`"));
    if (!side) return std::unexpected(GeneralError("Unknown position mode: " + *facts.mode));
    // A flat hedge leg keeps its side: the leg is what closed ("hedge" of the inverse market names none when flat).
    const bool leg = *side == PositionSide::HedgeLong || *side == PositionSide::HedgeShort;
    const bool named_leg = facts.mode != nullptr && (*facts.mode == "dual_long" || *facts.mode == "dual_short");
    // Size 0 by mode: "single" gives Closed, "dual_short" stays HedgeShort, and the inverse
    // market's "hedge", first taken as HedgeLong, ends as Closed.
    if (facts.size == 0 && !(leg && named_leg)) return PositionSide::Closed;
    return *side;
}

std::expected<UnifiedPosition, GeneralError> convert(const Facts& facts, const PositionRules& rules,
                                                     zq_core::domain::Exchange exchange,
                                                     const ContractMultipliers& multipliers) {
    // Stays 1 where the market does not multiply, so the quantity is then the count of contracts.
    double multiplier = 1.0;
    if (rules.multiplied) {
        const auto found = multipliers.find(facts.contract);
        if (found == multipliers.end()) {
            return std::unexpected(GeneralError("Cannot find symbol info for " + facts.contract + " in exchange " +
                                                platform::text::display(exchange)));
        }
        multiplier = found->second;
    }
    auto symbol = zq_core::domain::CurrencyPair::from_delimited_symbol(facts.contract, {'_'});
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto side = side_of(facts, rules.modes);
    if (!side) return std::unexpected(std::move(side.error()));
    // A larger value would turn negative in the cast to a signed integer below.
    if (facts.time_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(GeneralError("Invalid position time: " + std::to_string(facts.time_ms)));
    }
    // A time of 0 (none sent) leaves the update without one.
    std::optional<platform::text::UtcTime> updated;
    if (facts.time_ms != 0) {
        auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(facts.time_ms));
        if (!time) return std::unexpected(std::move(time.error()));
        updated = *time;
    }

    UnifiedPosition out;
    out.symbol = std::move(*symbol);
    // Contracts × multiplier in decimals, as the REST positions count them.
    out.quantity = zq_core::utils::decimal_product(std::fabs(facts.size), multiplier);
    // Size -5, multiplier 0.01 and entry price 2000 give quantity 0.05 and value 100. With
    // face_value, size -3 gives quantity 3 and value 3 at any price. The sign of size survives
    // only in the side.
    out.value = rules.face_value ? out.quantity : out.quantity * facts.entry_price;
    out.entry_price = facts.entry_price;
    out.cumulative_realized_pnl = facts.realised_pnl;
    // Neither form of position carries an unrealised figure to copy.
    out.unrealized_pnl = 0.0;
    out.liquidation_price = rules.carries_margin ? facts.liq_price : 0.0;
    out.position_side = *side;
    out.initial_margin = rules.carries_margin ? facts.margin : 0.0;
    out.leverage = rules.carries_margin ? facts.leverage : 1.0;
    out.exchange = rules.exchange;
    out.updated_time = updated;
    return out;
}

}  // namespace

std::expected<UnifiedPosition, GeneralError> to_unified_position(const FuturesPosition& position,
                                                                 const PositionRules& rules,
                                                                 zq_core::domain::Exchange exchange,
                                                                 const ContractMultipliers& multipliers) {
    // Filled in the order Facts declares its members; two neighbouring doubles put the wrong way
    // round would still compile.
    const Facts facts{position.contract,     position.size,      position.entry_price,
                      position.realised_pnl, position.time_ms,   &position.mode,
                      position.leverage,     position.liq_price, position.margin};
    return convert(facts, rules, exchange, multipliers);
}

std::expected<UnifiedPosition, GeneralError> to_unified_position(const OptionPosition& position,
                                                                 const PositionRules& rules,
                                                                 zq_core::domain::Exchange exchange,
                                                                 const ContractMultipliers& multipliers) {
    // Null mode, leverage 1 and zero price and margin: the same figures convert writes when
    // carries_margin is false.
    const Facts facts{position.contract,
                      position.size,
                      position.entry_price,
                      position.realised_pnl,
                      position.time_ms,
                      nullptr,
                      1.0,
                      0.0,
                      0.0};
    return convert(facts, rules, exchange, multipliers);
}

}  // namespace ri_vevizidav::gateio::ws_models
