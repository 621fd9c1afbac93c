#pragma once

// Gate.io option contracts, orders and positions in unified form.
//
// - A contract: the underlying's pair (BTC_USDT: BTC/USDT; "Invalid symbol: <underlying>" without "_"), precisions
//   from the price step and the multiplier, tick size the step, quantity bounds the size limits times the
//   multiplier, no bounds on the value (amounts 0 to the largest double), settle coin "USDT", call or put, delivery
//   at the expiry. A step or multiplier that is zero, negative or not finite, and an expiry beyond the range of
//   dates, fail naming the contract.
// - An order (keyed by contract name in the unified table): symbol the contract name, quantity |size| times the
//   contract's multiplier, Market when the price is 0 else Limit, side by the sign of size (none for 0), reduce-only
//   as Gate.io reports it. "Cannot find symbol info for <contract> in exchange <display text>" for a contract the
//   table lacks.
// - A position (keyed by contract name in the raw contracts): the pair split at the first "_" (BTC and
//   "USDT-20240329-70000-C"), quantity |size| times the multiplier, value quantity times entry price, size 0
//   Closed, else a one-way long or short; the liquidation price is the close order's price when that order is a
//   liquidation, else 0; initial margin 0, leverage 1. An empty position in a contract the table lacks is left out
//   (none), a non-empty one fails naming the contract.
// - The options account: one balance in its currency, tagged GateIoOption: wallet balance its total, available its
//   available, margin balance its equity, initial margin the position and order margins, maintenance margin its own.

#include <expected>
#include <optional>
#include <string>
#include <unordered_map>

#include "ri_vevizidav/gateio/models/option_account.h"
#include "ri_vevizidav/gateio/models/option_contract.h"
#include "ri_vevizidav/gateio/models/option_order.h"
#include "ri_vevizidav/gateio/models/option_position.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio::models::option {

using ContractTable = std::unordered_map<std::string, SymbolInfoResult>;

std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& contract);

// Every contract under its name (a later one replaces an earlier one); the first that does not convert fails with
// "Failed to convert into UnifiedSymbolInfo", caused by its error.
std::expected<zq_core::client::rest::UnifiedSymbolTable, zq_core::domain::GeneralError> to_unified_symbol_table(
    const SymbolInfoList& contracts);

template <OrderAnswer Answer>
std::expected<zq_core::domain::UnifiedOrder<OptionOrder<Answer>>, zq_core::domain::GeneralError> to_unified_order(
    const OptionOrder<Answer>& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols);

std::expected<std::optional<zq_core::domain::UnifiedPosition>, zq_core::domain::GeneralError> to_unified_position(
    const Position& position, zq_core::domain::Exchange exchange, const ContractTable& contracts);

zq_core::domain::UnifiedBalance to_unified_balance(const Account& account);

}  // namespace ri_vevizidav::gateio::models::option
