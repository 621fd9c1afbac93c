#pragma once

// KuCoin's futures records in the unified forms, for the USDT- and coin-margined markets alike; what differs between
// them comes in as arguments (the market's Exchange value, whether its quantities are in coins or in lots). Pairs
// name KuCoin's XBT as BTC, the name orders take.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ri_vevizidav/kucoin/models/futures_account.h"
#include "ri_vevizidav/kucoin/models/futures_contract.h"
#include "ri_vevizidav/kucoin/models/futures_order.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::kucoin::models::futures {

using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// KuCoin's name of a currency in the unified one: XBT is BTC, every other name stays.
std::string unified_currency(const std::string& kucoin);

// How a market reads its contracts.
struct ContractUnits {
    zq_core::domain::Exchange exchange;
    // Quantities in coins: the bounds are lots × |multiplier|; false: in lots.
    bool coin_quantity;
};

// Every contract under its own symbol (XBTUSDTM), its pair in unified currencies (XBT/USD as BTC/USD): precisions
// of the multiplier and the tick size, the lot bounds
// (in the market's quantity unit as `min_qty`/`max_qty`, in lots as `min_amount`/`max_amount`), |multiplier| as the
// quanto multiplier. "Failed to convert into UnifiedSymbolInfo" when a step has no decimal form.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<SymbolInfoResult>& contracts, const ContractUnits& units);

// The request's terms and pair ("BTC/USDT"), the answer's order id and the client id sent.
zq_core::domain::UnifiedOrder<CreateOrderResult> to_unified_order(CreateOrderResult result,
                                                                  const zq_core::domain::OrderRequest& request,
                                                                  std::string client_oid,
                                                                  zq_core::domain::Exchange exchange);

// The first cancelled id, or the cancelled client id.
zq_core::domain::UnifiedOrder<CancelOrderResult> to_unified_order(CancelOrderResult result,
                                                                  zq_core::domain::Exchange exchange);

// KuCoin's contract symbol, side, type and time in force as read (unknown ones as none, "UNKNOWN" for the time in
// force; an untriggered stop order as the stop type with its direction and trigger price), the price, and the
// order's size × `lot_quantity` (the quantity one lot stands for in the unit orders are placed in); the reduce-only
// flag when `reduce_only_reported`.
zq_core::domain::UnifiedOrder<GetOrderResult> to_unified_order(GetOrderResult order, double lot_quantity,
                                                               bool reduce_only_reported,
                                                               zq_core::domain::Exchange exchange);

// The account overview as one balance: its margin balance as wallet and margin balance.
zq_core::domain::UnifiedBalance to_unified_balance(const GetBalanceResult& account, zq_core::domain::Exchange exchange);

// The book of `symbol` as KuCoin sent it, stamped now.
zq_core::domain::UnifiedOrderBookSnapshot to_unified_order_book(const OrderBookSnapshot& book,
                                                                zq_core::domain::CurrencyPair symbol,
                                                                zq_core::domain::Exchange exchange);

// The contract's funding of `symbol`: the rate, the next funding now plus KuCoin's countdown, mark and index price.
// The reason it does not read: one of the four left out (or null; a dated contract has no funding), or a countdown
// beyond the date range ("INF").
std::expected<zq_core::domain::UnifiedFundingRate, std::string> to_unified_funding_rate(
    const SymbolInfoResult& contract, zq_core::domain::CurrencyPair symbol, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::kucoin::models::futures
