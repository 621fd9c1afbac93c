#pragma once

// Gate.io futures positions and the cross-margin account in unified form.

#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ri_vevizidav/gateio/models/balance.h"
#include "ri_vevizidav/gateio/models/contract.h"
#include "ri_vevizidav/gateio/models/futures_account.h"
#include "ri_vevizidav/gateio/models/position.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::gateio::models {

using ContractTable = std::unordered_map<std::string, SymbolInfoResult>;

// Quantity |size| times the contract's quanto multiplier, value quantity times entry price; the side follows the
// mode ("dual_long", "dual_short", at size 0 too: the leg closed; "single": by the sign of size, Closed at size 0;
// any other mode fails with "Unknown position mode: <mode>"); unrealised PnL Gate.io's when sent. A contract the table
// lacks fails with "Cannot find symbol info for <contract> in exchange <display text>", unless the position is empty:
// none then.
std::expected<std::optional<zq_core::domain::UnifiedPosition>, zq_core::domain::GeneralError> to_unified_position(
    const Position& position, zq_core::domain::Exchange exchange, const ContractTable& contracts);

// The cross-margin account as one balance per currency, tagged with the market that read it (the USDT-settled
// futures, spot and spot margin each read it as their own): wallet available plus freeze, the currency's equity as
// margin balance where Gate.io gives it, no initial or maintenance margin. The account's totals are the whole
// account's, in USDT, and no currency's: they are given to none.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const MarginAccountBalanceResultResponse& account,
                                                                zq_core::domain::Exchange exchange);

// A futures market's own account as one balance, tagged `exchange`: coin the account's currency, wallet balance its
// total, available its available, initial margin the position and order margins, margin balance the total with
// the unrealised PnL; no maintenance margin (the account states none).
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const BalanceResultResponse& account,
                                                                zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::gateio::models
