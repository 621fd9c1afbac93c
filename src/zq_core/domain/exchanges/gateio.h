/*
 * Supplies the compile-time rows of Gate.io's five markets to the market list, with two spellings
 * of the exchange's name accepted on reading and one used on writing.
 */
#pragma once

// Gate.io's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange GateIoSpot{18};
inline constexpr Exchange GateIoLinear{19};
inline constexpr Exchange GateIoInverse{20};
inline constexpr Exchange GateIoOption{21};
// Spot margin sits apart from the run 18 to 21 because positions are shared with the other
// exchanges and must stay unique across them.
inline constexpr Exchange GateIoSpotMargin{26};

inline constexpr std::uint64_t gateio_depths[] = {5, 10, 20, 50, 100};
// Options have their own list: it starts at 1 and ends at 50, where the other four markets run
// from 5 to 100. Keep both ascending, as callers receive them in this order.
inline constexpr std::uint64_t gateio_option_depths[] = {1, 5, 10, 20, 50};

// Each market reads both "gateio" and "gate_io" spellings in upper and lower case: "gateio_spot"
// gives GateIoSpot, which is written back as "gate_io_spot". Matching is exact, so a mixture such
// as "GateIO_Spot" is rejected. All five rows join a pair with an underscore, options included.
inline constexpr ExchangeRow gateio_rows[] = {
    {platform::json::variant(GateIoSpot, "GateIoSpot")
         .reads("GATEIO_SPOT", "GATE_IO_SPOT", "GateIoSpot", "gate_io_spot", "gateio_spot")
         .displays("gate_io_spot"),
     MarketKind::Spot, SymbolForm::Underscored, gateio_depths},
    {platform::json::variant(GateIoLinear, "GateIoLinear")
         .reads("GATEIO_LINEAR", "GATE_IO_LINEAR", "GateIoLinear", "gate_io_linear", "gateio_linear")
         .displays("gate_io_linear"),
     MarketKind::Linear, SymbolForm::Underscored, gateio_depths},
    {platform::json::variant(GateIoInverse, "GateIoInverse")
         .reads("GATEIO_INVERSE", "GATE_IO_INVERSE", "GateIoInverse", "gate_io_inverse", "gateio_inverse")
         .displays("gate_io_inverse"),
     MarketKind::Inverse, SymbolForm::Underscored, gateio_depths},
    {platform::json::variant(GateIoOption, "GateIoOption")
         .reads("GATEIO_OPTION", "GATE_IO_OPTION", "GateIoOption", "gate_io_option", "gateio_option")
         .displays("gate_io_option"),
     MarketKind::None, SymbolForm::Underscored, gateio_option_depths},
    {platform::json::variant(GateIoSpotMargin, "GateIoSpotMargin")
         .reads("GATEIO_SPOT_MARGIN", "GATE_IO_SPOT_MARGIN", "GateIoSpotMargin", "gate_io_spot_margin",
                "gateio_spot_margin")
         .displays("gate_io_spot_margin"),
     MarketKind::None, SymbolForm::Underscored, gateio_depths},
};

}  // namespace zq_core::domain::exchanges
