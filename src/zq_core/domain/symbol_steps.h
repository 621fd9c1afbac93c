#pragma once

// The steps an order's figures go out on, from a symbol's unified rules: a price on a whole multiple of the symbol's
// tick (the rules of a symbol without one: on the unit of its price decimals), a quantity on a whole multiple of its
// quantity step where the rules name one (OKX's inverse lots of 100 USD), else on the unit of its quantity decimals
// (each exchange's order body then cuts the quantity to a multiple of the exchange's own step). The local trader and
// the live traders cut with these alike.

#include <expected>
#include <optional>
#include <string>

#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace zq_core::domain {

// The tick a price goes out on: `tick_size` when it is a finite number above zero, else 10^-price_precision.
double price_step(const UnifiedSymbolInfo& info);

// The step as a refusal names it: "0.5", "0.01".
std::string step_text(double step);

// The price cut toward zero to a whole multiple of the symbol's tick (26000.74 on a tick of 0.5: 26000.5), in
// exact decimal arithmetic (zq_core/utils/precision.h); fails as the cut fails.
std::expected<double, GeneralError> cut_to_tick(double price, const UnifiedSymbolInfo& info);

// A price derived from other figures (a fill's value over its quantity) on the symbol's tick where it lies within a
// millionth of itself of a multiple of it: a venue rounds a fill's value (Bybit to 8 decimals of the coin: 1,000 USD
// at 18,500 is 0.05405405 BTC, which reads back as 18,500.0014) and floating point adds noise (18,500.000000000004),
// while a traded price is on the tick. A price farther from every multiple (an average over fills at several prices)
// is kept, as is one that is no finite number above zero.
double snapped_to_tick(double price, const UnifiedSymbolInfo& info);

// The step a quantity goes out on: `quantity_step` when it is a finite number above zero, else none (the unit of the
// quantity decimals).
std::optional<double> quantity_step(const UnifiedSymbolInfo& info);

// The quantity cut toward zero to the symbol's quantity step (a whole multiple of it), or to its quantity decimals.
std::expected<double, GeneralError> cut_to_quantity_step(double quantity, const UnifiedSymbolInfo& info);

}  // namespace zq_core::domain
