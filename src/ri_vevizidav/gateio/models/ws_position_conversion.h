#pragma once

// A position of Gate.io's private stream as the unified position, by the rules of its market (`PositionRules`, one
// row per market in ws/private/market.cpp):
//
// - quantity: |size| × the contract's multiplier (USDT-settled: its quanto multiplier; options: its multiplier), or
//   |size| contracts (BTC-settled); value = quantity × entry price, on the BTC-settled market the contracts' face
//   value (1 USD each: 3 contracts are worth 3 USD); the pair from the contract split at "_".
// - side: by the market's modes: "single" by the sign of size, "dual_long" and "dual_short" as hedge sides (a flat
//   one too: the leg closed), and on the BTC-settled market also "hedge" by the sign of size; Closed for size 0 but
//   on a "dual_" leg; options have no
//   mode and follow the sign of size alone. Any other mode fails with "Unknown position mode: <mode>".
// - options carry leverage 1 and no liquidation price, initial margin or unrealised PnL; futures positions carry
//   their leverage, liquidation price and margin (as initial margin). The updated time is "time_ms".
//
// Failures, in the market's order: "Cannot find symbol info for <contract> in exchange <exchange's display text>"
// (markets that multiply), the pair ("Invalid symbol: <contract>"), the mode, the time.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ri_vevizidav/gateio/models/ws_models.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::gateio::ws_models {

// Contract name to its multiplier, as the market's contract list gave it.
using ContractMultipliers = std::unordered_map<std::string, double>;

// How a market reads its positions' modes.
enum class ModeTable : std::uint8_t {
    Linear,   // "single", "dual_long", "dual_short"
    Inverse,  // the same, and "hedge" by the sign of size
    None,     // no mode: the sign of size
};

struct PositionRules {
    zq_core::domain::Exchange exchange;  // the unified positions'
    // Quantity in the base currency (|size| × the contract's multiplier, looked up first); false: in contracts.
    bool multiplied;
    ModeTable modes;
    // Leverage, liquidation price and initial margin as sent; false: 1, 0 and 0.
    bool carries_margin;
    // The value is the contracts' face value in USD, 1 USD a contract (Gate.io's inverse contracts), which needs no
    // price; false: quantity × entry price.
    bool face_value = false;
};

inline constexpr PositionRules linear_position_rules{zq_core::domain::exchanges::GateIoLinear, true, ModeTable::Linear,
                                                     true};
inline constexpr PositionRules inverse_position_rules{zq_core::domain::exchanges::GateIoInverse, false,
                                                      ModeTable::Inverse, true, true};
inline constexpr PositionRules option_position_rules{zq_core::domain::exchanges::GateIoOption, true, ModeTable::None,
                                                     false};

// `exchange` names the market in the lookup failure only.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const FuturesPosition& position, const PositionRules& rules, zq_core::domain::Exchange exchange,
    const ContractMultipliers& multipliers);
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const OptionPosition& position, const PositionRules& rules, zq_core::domain::Exchange exchange,
    const ContractMultipliers& multipliers);

}  // namespace ri_vevizidav::gateio::ws_models
