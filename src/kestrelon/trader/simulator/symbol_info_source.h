#pragma once

// Where the local trader gets the trading rules (precisions) of the symbols it simulates. The runtime wires
// in the unified exchange client of the symbol-information market; tests pass a fixed table.

#include <expected>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/async/executor.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace kestrelon::trader {

// The symbol's information, or the failure of the lookup ("Failed to find symbol info for 'BTC/USDT'" when
// the market does not list the symbol).
using SymbolInfoSource = std::function<platform::async::Awaitable<
    std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError>>(zq_core::domain::CurrencyPair)>;

// "Failed to find symbol info for 'BTC/USDT'".
zq_core::domain::GeneralError symbol_info_not_found(const zq_core::domain::CurrencyPair& symbol);

// A source answering from a fixed table keyed by symbol.
SymbolInfoSource symbol_info_from_table(
    std::unordered_map<zq_core::domain::CurrencyPair, zq_core::domain::UnifiedSymbolInfo> table);

}  // namespace kestrelon::trader
