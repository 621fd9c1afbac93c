#pragma once

// Newex's records as the unified ones, the exchange's own mapping (the model's API: rewrite):
// - an instrument: its pair (base, quote), the decimals of its tick size and quantity step, its limits;
// - an order record (open orders): the unified order with what it has filled;
// - the same record pushed on the order stream: the update, with the symbol information of its symbol (the market's,
//   else the consumer's own: zq_core::domain::stream_symbol); fails for a symbol neither knows;
// - a position: the one-way side of "long" / "short" ("none": closed), its margin mode, the pair of its instrument.

#include <expected>
#include <unordered_map>

#include "ri_vevizidav/newex/models/instrument.h"
#include "ri_vevizidav/newex/models/order.h"
#include "ri_vevizidav/newex/models/stream.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::newex::models {

using zq_core::client::rest::UnifiedSymbolTable;
using zq_core::domain::GeneralError;

std::expected<UnifiedSymbolTable, GeneralError> unified_symbol_table(const InstrumentList& instruments);

zq_core::domain::UnifiedOrder<Order> to_unified_order(const Order& order);

std::expected<zq_core::domain::UnifiedOrderUpdate, GeneralError> to_order_update(
    const Order& order, zq_core::domain::Exchange market, const UnifiedSymbolTable& symbols,
    const std::unordered_map<zq_core::domain::CurrencyPair, zq_core::domain::UnifiedSymbolInfo>& own_symbols);

std::expected<zq_core::domain::UnifiedPosition, GeneralError> to_unified_position(const Position& position,
                                                                                  zq_core::domain::Exchange market,
                                                                                  const UnifiedSymbolTable& symbols);

}  // namespace ri_vevizidav::newex::models
