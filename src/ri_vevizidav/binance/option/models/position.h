#pragma once

// One option position as "/eapi/v1/position" lists it, and its unified form. Read only; the decimal fields come
// as text. Binance's documented answer leaves out "reducibleQty", "ror" and "positionCost" (read as 0 when
// absent); every other field is required.

#include <cstdint>
#include <expected>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::option::models {

using binance::models::EventPositionSide;

struct PositionRisk {
    double entry_price = 0.0;
    std::string symbol;
    EventPositionSide position_side = EventPositionSide::Both;
    double quantity = 0.0;  // contracts, signed
    double reducible_qty = 0.0;
    double mark_value = 0.0;
    double ror = 0.0;
    double unrealized_profit = 0.0;
    double mark_price = 0.0;
    double strike_price = 0.0;
    double position_cost = 0.0;  // the premium paid
    std::uint64_t expiry_date = 0;
    std::uint64_t price_scale = 0;
    std::uint64_t quantity_scale = 0;
    std::string option_side;
    std::string quote_asset;
    std::uint64_t time = 0;
};

// The unified position, with the pair its orders take (the base of the symbol's entry in `symbol_infos`, the rest of
// the symbol as quote: BTC/200730-9000-C, zq_core/domain/option_name.h): |quantity| contracts, worth and margined
// quantity × entry price, leverage 1, cross margin, no liquidation price. The side, one-way (the market has no hedge
// mode): Closed for a zero quantity; OneWayLong / OneWayShort for LONG / SHORT, and by the sign of the quantity for
// BOTH. Fails with "Symbol <s> not found", "Unable to determine position side" (a NaN quantity with BOTH) or
// "Invalid time of <s>: ..." (a time out of range), tested in that order.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> into_unified(
    const PositionRisk& position, zq_core::domain::Exchange exchange,
    const binance::models::SymbolInfoMap& symbol_infos);

}  // namespace ri_vevizidav::binance::option::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::PositionRisk> {
    using T = ri_vevizidav::binance::option::models::PositionRisk;
    using FromStr = zq_core::utils::FromStr;
    static constexpr auto description =
        json::record<T>("PositionRisk", json::field(&T::entry_price, "entryPrice").with<FromStr>(),
                        json::field(&T::symbol, "symbol"), json::field(&T::position_side, "positionSide").alias("side"),
                        json::field(&T::quantity, "quantity").with<FromStr>(),
                        json::field(&T::reducible_qty, "reducibleQty").with<FromStr>().defaulted(),
                        json::field(&T::mark_value, "markValue").with<FromStr>(),
                        json::field(&T::ror, "ror").with<FromStr>().defaulted(),
                        json::field(&T::unrealized_profit, "unrealizedProfit").alias("unrealizedPNL").with<FromStr>(),
                        json::field(&T::mark_price, "markPrice").with<FromStr>(),
                        json::field(&T::strike_price, "strikePrice").with<FromStr>(),
                        json::field(&T::position_cost, "positionCost").with<FromStr>().defaulted(),
                        json::field(&T::expiry_date, "expiryDate"), json::field(&T::price_scale, "priceScale"),
                        json::field(&T::quantity_scale, "quantityScale"), json::field(&T::option_side, "optionSide"),
                        json::field(&T::quote_asset, "quoteAsset"), json::field(&T::time, "time"));
};
