#pragma once

// Gate.io spot records in unified form, for the spot and spot-margin markets alike (the market's Exchange value is
// given):
//
// - a currency pair: its base and quote, quantity and price precisions from "amount_precision" and "precision",
//   tick size 10^-precision, minimum quantity the minimum base amount (0 without one), minimum amount the minimum
//   quote amount (1 without one), no upper limits;
// - an order (the record kept beside the unified fields): its own type, side and time in force; the pair from the
//   symbol information; the quantity its amount, except for a market buy, whose amount is in the quote currency:
//   amount ÷ price when the price is positive, else "filled_total" ÷ "avg_deal_price" when something filled, else 0;
// - a cancelled entry of a batch: its id (also as client order id) and pair;
// - the order book: its id, the levels in Gate.io's order, timestamped now.

#include <expected>

#include "ri_vevizidav/gateio/models/spot_book.h"
#include "ri_vevizidav/gateio/models/spot_order.h"
#include "ri_vevizidav/gateio/models/spot_pair.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio::models::spot {

zq_core::domain::UnifiedSymbolInfo to_unified_symbol_info(const SymbolInfoResult& pair,
                                                          zq_core::domain::Exchange exchange);

// Every pair under its "BASE_QUOTE" symbol (a later one replaces an earlier one).
zq_core::client::rest::UnifiedSymbolTable to_unified_symbol_table(const SymbolInfoList& pairs,
                                                                  zq_core::domain::Exchange exchange);

// "Cannot find symbol info for <currency_pair> in exchange <exchange's display text>" for a pair the table lacks.
template <OrderAnswer Answer>
std::expected<zq_core::domain::UnifiedOrder<SpotOrder<Answer>>, zq_core::domain::GeneralError> to_unified_order(
    const SpotOrder<Answer>& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols);

std::expected<zq_core::domain::UnifiedOrder<CancelBatchOrderResult>, zq_core::domain::GeneralError> to_unified_order(
    const CancelBatchOrderResult& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols);

// The quantity of an order record in base units (see above); never infinite or NaN for a market buy.
template <OrderAnswer Answer>
double base_quantity(const SpotOrder<Answer>& record);

zq_core::domain::UnifiedOrderBookSnapshot to_unified_order_book(const OrderBookSnapshot& book,
                                                                zq_core::domain::CurrencyPair symbol,
                                                                zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::gateio::models::spot
