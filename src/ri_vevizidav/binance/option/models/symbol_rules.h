#pragma once

// The trading rules of option symbols: the limits a symbol's filters give (the last filter of a kind wins, other
// kinds are passed over), and the unified symbol-information table built from the exchange information.

#include <expected>
#include <optional>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/option/models/exchange_info.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance::option::models {

struct SymbolLimits {
    std::optional<binance::models::PriceFilter> price;  // PRICE_FILTER
    std::optional<binance::models::LotSize> lot;        // LOT_SIZE
};

SymbolLimits symbol_limits(const SymbolData& data);

// One BinanceOption entry per symbol (a later record of the same symbol replaces an earlier one), the symbol
// text (BTC-240329-70000-C) split at "-" into base, expiry, strike and kind: the pair from the base and the quote
// asset; price precision from the tick size and quantity precision from the LOT_SIZE step; the quantity and
// amount bounds from LOT_SIZE; the option's strike read from the symbol text, its settle coin the quote asset,
// Call for a side "call" in any letter case (else Put), its delivery time the expiry. Fails on the first symbol
// that breaks a rule, in this order: "Failed to extract option info from symbol <s>" (fewer than four parts),
// "Unable to find 'minQty' in SymbolFilters", "Unable to find 'minPrice' in SymbolFilters", the number reader's
// text for a strike that is no number, "Invalid tickSize of <s>: ...", "Invalid stepSize of <s>: ...",
// "Invalid expiryDate of <s>: ..." (a time out of range).
std::expected<binance::models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& result);

}  // namespace ri_vevizidav::binance::option::models
