/*
 * Maps KuCoin's private-stream records onto the unified position and balance. A position goes
 * through the contract table first, because its pair and its multiplier both come from there, and
 * it fails when the contract is missing. Pushes are classified by their names alone, so a caller
 * can tell the events apart before reading a whole position. Nothing here keeps state between
 * calls.
 */
#include "ri_vevizidav/kucoin/models/ws_conversion.h"

#include <cmath>
#include <limits>
#include <optional>

#include "zq_core/utils/time.h"

namespace ri_vevizidav::kucoin::models {

using zq_core::domain::GeneralError;
using zq_core::domain::PositionMargin;
using zq_core::domain::PositionSide;

std::expected<zq_core::domain::UnifiedPosition, GeneralError> to_unified_position(const PositionData& position,
                                                                                  zq_core::domain::Exchange exchange,
                                                                                  const SymbolInfoMap& contracts,
                                                                                  PositionSize size) {
    const auto contract = contracts.find(position.symbol);
    if (contract == contracts.end()) return std::unexpected(GeneralError("Symbol " + position.symbol + " not found"));
    // The record's time is unsigned and the time helper takes a signed one: without this bound the
    // cast below would turn 2^63 milliseconds into a negative time.
    if (position.opening_timestamp > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(
            GeneralError("Opening time out of range: " + std::to_string(position.opening_timestamp)));
    }
    // An opening time of 0 (none sent) leaves the update without a time.
    std::optional<platform::text::UtcTime> opened;
    if (position.opening_timestamp != 0) {
        auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(position.opening_timestamp));
        if (!time) return std::unexpected(std::move(time.error()));
        opened = *time;
    }

    // The sign is dropped so that a negative multiplier cannot make the quantity or the value
    // negative.
    const double contract_multiplier = std::fabs(contract->second.quanto_multiplier.value_or(1.0));
    const double multiplier = size == PositionSize::Multiplied ? contract_multiplier : 1.0;
    zq_core::domain::UnifiedPosition unified;
    unified.symbol = contract->second.symbol;
    unified.quantity = std::fabs(position.current_qty) * multiplier;
    // With "currentQty" -30 and a multiplier of 0.01, Lots gives quantity 30 and value 0.3, the
    // multiplier being applied only here; Multiplied gives quantity 0.3 and takes the value from
    // "currentCost".
    unified.value =
        size == PositionSize::Lots ? unified.quantity * contract_multiplier : std::fabs(position.current_cost);
    unified.entry_price = position.avg_entry_price;
    unified.unrealized_pnl = position.unrealised_pnl;
    unified.liquidation_price = position.liquidation_price;
    // Read from the signed figure, as the unified quantity has already lost its sign.
    unified.position_side = position.current_qty > 0   ? PositionSide::OneWayLong
                            : position.current_qty < 0 ? PositionSide::OneWayShort
                                                       : PositionSide::Closed;
    unified.margin = position.cross_mode ? PositionMargin::Cross : PositionMargin::Isolated;
    unified.initial_margin = position.pos_margin;
    unified.leverage = position.real_leverage;
    unified.updated_time = opened;
    unified.exchange = exchange;
    return unified;
}

PositionEvent position_event(const PositionPushNames& names) {
    // Tested first, so a push with this reason counts as a mark-price update even under the
    // settlement subject.
    if (names.data.change_reason == "markPriceChange") return PositionEvent::MarkPriceChange;
    if (names.subject == "position.settlement" || names.data.change_reason == "funding") {
        return PositionEvent::FundingSettlement;
    }
    return PositionEvent::PositionChange;
}

std::string_view wallet_account(const WalletInfo& info) {
    const std::string_view event = info.relation_event;
    // Without a "." `find` gives npos and the whole text is the account. The view points into
    // `info`, which has to outlive it.
    return event.substr(0, event.find('.'));
}

zq_core::domain::UnifiedBalance to_unified_balance(const WalletPush& push, zq_core::domain::Exchange exchange) {
    const WalletInfo& info = push.data;
    // The push has no margin balance or maintenance margin, so both stay unset instead of reading
    // as 0.
    return {.exchange = exchange,
            .coin = info.currency,
            .wallet_balance = info.total,
            .available_balance = info.available,
            .initial_margin = info.hold,
            .margin_balance = std::nullopt,
            .maintenance_margin = std::nullopt};
}

}  // namespace ri_vevizidav::kucoin::models
