/*
 * Supplies the compile-time rows of KuCoin's four markets to the market list; they share one set
 * of depths but name their instruments in two ways.
 */
#pragma once

// KuCoin's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange KucoinSpot{15};
inline constexpr Exchange KucoinLinear{16};
inline constexpr Exchange KucoinInverse{17};
// Position 27 follows Gate.io's spot margin at 26, not KucoinInverse at 17; renumbering it to 18
// would collide with GateIoSpot and stop compilation.
inline constexpr Exchange KucoinSpotMargin{27};

inline constexpr std::uint64_t kucoin_depths[] = {5, 50};

// For BTC and USDT, spot and spot margin use BTC-USDT, while linear uses the contract form
// XBTUSDTM. Inverse uses the contract form too, so BTC and USD give XBTUSDM.
inline constexpr ExchangeRow kucoin_rows[] = {
    {platform::json::variant(KucoinSpot, "KucoinSpot")
         .reads("KUCOIN_SPOT", "KucoinSpot", "kucoin_spot")
         .displays("kucoin_spot"),
     MarketKind::Spot, SymbolForm::Dashed, kucoin_depths},
    {platform::json::variant(KucoinLinear, "KucoinLinear")
         .reads("KUCOIN_LINEAR", "KucoinLinear", "kucoin_linear")
         .displays("kucoin_linear"),
     MarketKind::Linear, SymbolForm::XbtContract, kucoin_depths},
    {platform::json::variant(KucoinInverse, "KucoinInverse")
         .reads("KUCOIN_INVERSE", "KucoinInverse", "kucoin_inverse")
         .displays("kucoin_inverse"),
     MarketKind::Inverse, SymbolForm::XbtContract, kucoin_depths},
    {platform::json::variant(KucoinSpotMargin, "KucoinSpotMargin")
         .reads("KUCOIN_SPOT_MARGIN", "KucoinSpotMargin", "kucoin_spot_margin")
         .displays("kucoin_spot_margin"),
     MarketKind::None, SymbolForm::Dashed, kucoin_depths},
};

}  // namespace zq_core::domain::exchanges
