/*
 * Turns one position record of the options market into the unified position. It looks the symbol
 * up for its base asset, settles the side from the quantity and the reported side, converts the
 * time, and only then fills the result, so a failure returns before anything is built.
 */
#include "ri_vevizidav/binance/option/models/position.h"

#include <cmath>

#include "zq_core/domain/option_name.h"

namespace ri_vevizidav::binance::option::models {

using zq_core::domain::GeneralError;
using zq_core::domain::PositionSide;

std::expected<zq_core::domain::UnifiedPosition, GeneralError> into_unified(
    const PositionRisk& position, zq_core::domain::Exchange exchange,
    const binance::models::SymbolInfoMap& symbol_infos) {
    const auto found = symbol_infos.find(position.symbol);
    if (found == symbol_infos.end()) return std::unexpected(GeneralError("Symbol " + position.symbol + " not found"));
    const double quantity = position.quantity;
    PositionSide side = PositionSide::Closed;
    // A zero quantity skips the switch and stays Closed whatever side is reported. NaN compares
    // unequal to zero, so it does enter the switch.
    if (quantity != 0.0) {
        switch (position.position_side) {
            // The options market has no hedge mode: its positions are one-way, long or short.
            case EventPositionSide::Long: side = PositionSide::OneWayLong; break;
            case EventPositionSide::Short: side = PositionSide::OneWayShort; break;
            case EventPositionSide::Both:
                // Tested before the sign, because NaN > 0.0 is false and would otherwise turn the
                // position into a short.
                if (std::isnan(quantity)) return std::unexpected(GeneralError("Unable to determine position side"));
                side = quantity > 0.0 ? PositionSide::OneWayLong : PositionSide::OneWayShort;
                break;
        }
    }
    auto updated = binance::models::time_of_millis(position.time, "time", position.symbol);
    if (!updated) return std::unexpected(std::move(updated.error()));

    constexpr double leverage = 1.0;
    zq_core::domain::UnifiedPosition out;
    out.symbol = zq_core::domain::option_position_pair(found->second.symbol.base, position.symbol, '-');
    // The direction now lives in the side alone. A quantity of -2 at an entry price of 150 under
    // BOTH gives OneWayShort, quantity 2, and value and initial margin 300.
    out.quantity = std::fabs(quantity);
    out.value = out.quantity * position.entry_price;
    out.entry_price = position.entry_price;
    out.unrealized_pnl = position.unrealized_profit;
    out.liquidation_price = 0.0;
    out.position_side = side;
    out.margin = zq_core::domain::PositionMargin::Cross;
    out.initial_margin = zq_core::domain::mul_div(out.quantity, position.entry_price, leverage);
    out.leverage = leverage;
    out.updated_time = *updated;
    out.exchange = exchange;
    return out;
}

}  // namespace ri_vevizidav::binance::option::models
