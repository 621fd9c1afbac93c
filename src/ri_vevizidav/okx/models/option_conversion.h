#pragma once

// OKX option instruments as unified trading rules. Every quantity of an option is in its underlying (BTC): one
// contract is contract value × multiplier of it (1 × 0.01 BTC), the unit the option's orders, open orders and
// positions are counted in, and the quantity precision is the decimals of a lot of contracts in it.

#include <expected>
#include <vector>

#include "ri_vevizidav/okx/models/conversion.h"

namespace ri_vevizidav::okx::models {

// Per instrument id (a later record replaces an earlier one): the pair from the underlying (BTC-USD gives BTC and
// USD), the strike, settle currency, Call for an option type "c" in any case (Put otherwise) and expiry as option
// information, min_qty = minimum size × the unit, max_qty = maximum limit size × the unit (the largest order;
// a market order's own bound, the maximum market size, is checked when it is placed), no bounds on the value (amounts
// from 0 to the largest double), the unit as quanto multiplier. Fails as a whole with "Invalid symbol:
// <underlying>" for an underlying without "-", and with a message naming the instrument when its multiplier or
// tick size has no decimal form, or its strike or expiry is not a number or a date.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_option_symbol_info(
    const std::vector<SymbolInfoResult>& list, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::okx::models
