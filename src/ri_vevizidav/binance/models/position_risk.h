#pragma once

// One futures position as the position endpoints list it ("/fapi/v2/positionRisk", "/dapi/v1/positionRisk"),
// and its unified form. Read only; the decimal fields come as text, the three optional ones as number or text.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

enum class EventPositionSide : std::uint8_t { Both = 0, Long, Short };

struct PositionRisk {
    double entry_price = 0.0;
    std::string margin_type;
    bool is_auto_add_margin = false;
    double isolated_margin = 0.0;
    std::string leverage;
    double liquidation_price = 0.0;
    double mark_price = 0.0;
    std::optional<double> max_notional_value;
    double position_amount = 0.0;  // signed
    std::string symbol;
    double unrealized_profit = 0.0;
    EventPositionSide position_side = EventPositionSide::Both;
    std::optional<double> notional;
    std::optional<double> isolated_wallet;
    std::uint64_t update_time = 0;
};

// The account's position mode ("/fapi/v1/positionSide/dual", "/dapi/v1/positionSide/dual"): true in hedge mode,
// false in one-way mode.
struct PositionSideDual {
    bool dual_side_position = false;
};

// The unified position, with the pair of the symbol's entry in `symbol_infos`: its quantity the amount's magnitude,
// its side the amount's sign (or the hedge leg), its value in the quote currency (a coin-margined position's the
// face value of its contracts, the entry's contract size as `quanto_multiplier`). Fails with "Symbol <s> not
// found", the number reader's message for a leverage that is not a number, "Unable to determine position side"
// (a NaN amount with side BOTH), "Unknown margin type: <text>" (other than "isolated" and "cross"), or an
// update time out of range, tested in that order.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> into_unified(
    const PositionRisk& position, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbol_infos);

// One position of a futures account update ("ACCOUNT_UPDATE", models/account_update.h) as the event tells it: its
// quantity the amount's magnitude ("pa"; 0: closed, a one-way position without a side, a hedge leg keeping its own),
// its entry price, unrealized and realized profit, margin mode and leg, its time the event's (`event_time`, ms), its
// pair and value as into_unified gives them. What the event does not carry comes from the caller: the symbol's
// `leverage` where it is known (the initial margin then quantity × entry / leverage; both none otherwise), no
// liquidation price. Fails as into_unified does ("Symbol <s> not found", "Unknown margin type: <text>", ...).
struct EventPosition;
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> event_into_unified(
    const EventPosition& position, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbol_infos,
    std::uint64_t event_time, std::optional<double> leverage);

// The unified positions of a position endpoint's answer, in order. A zero-amount record of a symbol missing from
// `symbol_infos` (listed after the client was built) is left out; the first other record that does not convert
// fails the whole, as into_unified does.
std::expected<std::vector<zq_core::domain::UnifiedPosition>, zq_core::domain::GeneralError> open_positions(
    const std::vector<PositionRisk>& records, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbol_infos);

// The symbols of the records open_positions converts (those that hold something), for the client to have listed
// (zq_core/client/rest/market_client_base.h: a symbol listed since the client was built asks the list again once).
std::vector<std::string> held_symbols(const std::vector<PositionRisk>& records);

}  // namespace ri_vevizidav::binance::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::EventPositionSide> {
    using E = ri_vevizidav::binance::models::EventPositionSide;
    static constexpr auto description =
        json::enumeration<E>("EventPositionSide", json::variant(E::Both, "Both").reads("BOTH").writes("BOTH"),
                             json::variant(E::Long, "Long").reads("LONG").writes("LONG"),
                             json::variant(E::Short, "Short").reads("SHORT").writes("SHORT"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::PositionRisk> {
    using T = ri_vevizidav::binance::models::PositionRisk;
    using FromStr = zq_core::utils::FromStr;
    using StringOrFloatOpt = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description = json::record<T>(
        "PositionRisk", json::field(&T::entry_price, "entryPrice").with<FromStr>(),
        json::field(&T::margin_type, "marginType"),
        json::field(&T::is_auto_add_margin, "isAutoAddMargin").with<FromStr>(),
        json::field(&T::isolated_margin, "isolatedMargin").with<FromStr>(), json::field(&T::leverage, "leverage"),
        json::field(&T::liquidation_price, "liquidationPrice").with<FromStr>(),
        json::field(&T::mark_price, "markPrice").with<FromStr>(),
        json::field(&T::max_notional_value, "maxNotionalValue").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::position_amount, "positionAmount").alias("positionAmt").with<FromStr>(),
        json::field(&T::symbol, "symbol"),
        json::field(&T::unrealized_profit, "unrealizedProfit").alias("unRealizedProfit").with<FromStr>(),
        json::field(&T::position_side, "positionSide"),
        json::field(&T::notional, "notional").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::isolated_wallet, "isolatedWallet").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::update_time, "updateTime"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::PositionSideDual> {
    using T = ri_vevizidav::binance::models::PositionSideDual;
    static constexpr auto description =
        json::record<T>("PositionSideDual", json::field(&T::dual_side_position, "dualSidePosition"));
};

// The readers of these records, compiled once in binance/models/readers.cpp (platform/json/extern_reader.h).
#define KN_BINANCE_POSITION_RISK_READERS(declare)         \
    declare(ri_vevizidav::binance::models::PositionRisk); \
    declare(ri_vevizidav::binance::models::PositionSideDual)
KN_BINANCE_POSITION_RISK_READERS(KN_JSON_EXTERN_READER);
