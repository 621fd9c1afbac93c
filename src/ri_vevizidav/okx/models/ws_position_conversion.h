#pragma once

// A position of OKX's private stream as the unified position, by the rules of its market:
//
// - Swaps: quantity = |"pos"| × the instrument's contract value (`quanto_multiplier`), the unit swap orders are
//   placed in; the symbol information's pair. The value of a linear swap is OKX's "notionalUsd"; that of an inverse
//   swap its contracts' face value in the quote currency (|"pos"| × the contract value, 12,500 USD for 125 contracts
//   of 100 USD), which needs no price.
// - Options: quantity = |"pos"| × the option's unit (`quanto_multiplier`: contract value × multiplier, the
//   unit its orders take; ÷ 10^quantity_precision without one); the pair's quote extended with the expiry, strike and
//   kind (USD-240628-60000-C) when the instrument is an option; an initial margin of quantity × entry ÷ leverage when
//   OKX sends none.
//
// The quantity is what is held ("pos"), on every market: "availPos", what can still be closed, is less by what
// resting close orders hold. It is never negative: a one-way short ("net" with "pos" -7) is its size with the side
// OneWayShort. Numbers OKX leaves empty count as 0 (leverage as 1.0). Side: "net" by the sign of "pos" (Closed when
// flat, as every venue's flat one-way position), "long" and "short" as hedge sides, flat ones too (the leg closed),
// anything else Closed when the quantity is 0 and refused otherwise. Failures, in this order: "Cannot find symbol info
// for <instId> in exchange <okx_linear>", "invalid position side: <posSide>", "invalid trade mode: <mgnMode>". An
// update time beyond the date range is left out.

#include <cstdint>
#include <expected>

#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/ws_models.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::okx::ws_models {

enum class PositionRules : std::uint8_t { Swap, Option };

std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const Position& position, zq_core::domain::Exchange exchange, const models::SymbolInfoMap& symbols,
    PositionRules rules);

}  // namespace ri_vevizidav::okx::ws_models
