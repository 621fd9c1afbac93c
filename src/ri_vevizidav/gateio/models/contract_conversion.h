#pragma once

// A Gate.io futures contract in unified form, and the contract counts of order quantities. Quantities are in the
// base currency (contracts times the quanto multiplier), amounts in contracts. Counts are taken in decimal from
// the shortest texts of quantity and multiplier (0.3 / 0.1 is 3), then cut toward zero.

#include <cstdint>
#include <expected>
#include <string_view>

#include "ri_vevizidav/gateio/models/contract.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::gateio::models {

// What a futures market's quantities count. `Quanto` (USDT-settled): the base currency, a contract being
// `quanto_multiplier` of it (a multiplier that is zero, negative or not finite is an error naming the contract), the
// quantity bounds the size limits times the multiplier. `Contract` (BTC-settled, whose contracts state
// "quanto_multiplier" 0): contracts of the multiplier when it is above 0, else of 1.0, the quantity bounds the size
// limits as they stand.
enum class ContractUnit : std::uint8_t { Quanto, Contract };

// The multiplier a contract's quantities are counted by: its quanto multiplier, or 1.0 for a `Contract` unit whose
// multiplier is not above 0.
double quantity_multiplier(const SymbolInfoResult& contract, ContractUnit unit);

// Pair from the name ("BTC_USDT"; "unable to find quote in symbol" without "_"), precisions from the multiplier and
// the price step, tick size the step (0.5 for a "btc" base, whatever its case), quantity bounds from the size
// limits times the multiplier. A multiplier or step that is zero, negative or not finite fails naming the contract.
std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& contract, zq_core::domain::Exchange exchange, ContractUnit unit = ContractUnit::Quanto);

// Every contract under its pair's "BASE_QUOTE" symbol (a later one replaces an earlier one); the first that does
// not convert fails with "Failed to convert into UnifiedSymbolInfo", caused by its error.
std::expected<zq_core::client::rest::UnifiedSymbolTable, zq_core::domain::GeneralError> to_unified_symbol_table(
    const SymbolInfoList& contracts, zq_core::domain::Exchange exchange, ContractUnit unit = ContractUnit::Quanto);

// quantity / multiplier in contracts, cut toward zero. Fails for a quantity that is not finite or not above 0 ("The
// quantity is invalid: <quantity>") and for a multiplier that is zero, negative or not finite (naming `contract`).
std::expected<std::int64_t, zq_core::domain::GeneralError> contract_count(double quantity, double multiplier,
                                                                          std::string_view contract);

}  // namespace ri_vevizidav::gateio::models
