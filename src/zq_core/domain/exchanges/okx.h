/*
 * Builds compile-time data for five markets: each row joins an Exchange value to its accepted
 * texts, its display text, a market kind, a symbol form and one shared depth list.
 */
#pragma once

// OKX's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange OkxSpot{11};
inline constexpr Exchange OkxLinear{12};
inline constexpr Exchange OkxInverse{13};
inline constexpr Exchange OkxOption{14};
// The values are not one run: this one is 25 while the others are 11 to 14, so a range check would
// miss it.
inline constexpr Exchange OkxSpotMargin{25};

inline constexpr std::uint64_t okx_depths[] = {1, 5, 50, 400};

// Option and spot margin both carry MarketKind::None and Dashed, so only the Exchange value tells
// these two rows apart; the linear and inverse rows share DashedSwap and differ by kind.
inline constexpr ExchangeRow okx_rows[] = {
    {platform::json::variant(OkxSpot, "OkxSpot").reads("OKX_SPOT", "OkxSpot", "okx_spot").displays("okx_spot"),
     MarketKind::Spot, SymbolForm::Dashed, okx_depths},
    {platform::json::variant(OkxLinear, "OkxLinear")
         .reads("OKX_LINEAR", "OkxLinear", "okx_linear")
         .displays("okx_linear"),
     MarketKind::Linear, SymbolForm::DashedSwap, okx_depths},
    {platform::json::variant(OkxInverse, "OkxInverse")
         .reads("OKX_INVERSE", "OkxInverse", "okx_inverse")
         .displays("okx_inverse"),
     MarketKind::Inverse, SymbolForm::DashedSwap, okx_depths},
    {platform::json::variant(OkxOption, "OkxOption")
         .reads("OKX_OPTION", "OkxOption", "okx_option")
         .displays("okx_option"),
     MarketKind::None, SymbolForm::Dashed, okx_depths},
    {platform::json::variant(OkxSpotMargin, "OkxSpotMargin")
         .reads("OKX_SPOT_MARGIN", "OkxSpotMargin", "okx_spot_margin")
         .displays("okx_spot_margin"),
     MarketKind::None, SymbolForm::Dashed, okx_depths},
};

}  // namespace zq_core::domain::exchanges
