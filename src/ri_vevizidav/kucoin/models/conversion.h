#pragma once

// KuCoin's spot and spot-margin records in the unified forms: the trading rules keyed by KuCoin's symbol
// (BTC-USDT), placed, cancelled and open orders, batch entries (each the order or KuCoin's refusal of it), balances
// and the order book. Each names the market's Exchange value.

#include <expected>
#include <string>
#include <unordered_map>
#include <vector>

#include "ri_vevizidav/kucoin/models/account.h"
#include "ri_vevizidav/kucoin/models/order.h"
#include "ri_vevizidav/kucoin/models/order_book.h"
#include "ri_vevizidav/kucoin/models/symbol.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::kucoin::models {

using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// Every symbol under base + "-" + quote (a later record of a pair replaces an earlier one): quantity precision from
// "baseIncrement", price precision and tick size from "priceIncrement", size and amount bounds from the base and
// quote limits.
SymbolInfoMap to_unified_symbol_info(const std::vector<SymbolInfoResult>& symbols, zq_core::domain::Exchange exchange);

// The request's terms and pair ("BTC/USDT") with the answer's order id.
zq_core::domain::UnifiedOrder<CreateOrderResult> to_unified_order(CreateOrderResult result,
                                                                  const zq_core::domain::OrderRequest& request,
                                                                  zq_core::domain::Exchange exchange);

// The cancelled order's ids alone.
zq_core::domain::UnifiedOrder<CancelOrderResult> to_unified_order(CancelOrderResult result,
                                                                  zq_core::domain::Exchange exchange);

// KuCoin's symbol, side, type and time in force as read (an unknown time in force, "GTT", as UNKNOWN; an unknown
// side or type as none), price and size.
zq_core::domain::UnifiedOrder<GetOrderResult> to_unified_order(GetOrderResult order,
                                                               zq_core::domain::Exchange exchange);

using BatchOrderOutcome =
    std::expected<zq_core::domain::UnifiedOrder<CreateBatchOrderResult>, zq_core::domain::ExchangeError>;
// A placed entry as its order; a refused one as InvalidOrder with KuCoin's "failMsg"; one that names neither (or a
// placed one without its id) as MaybeSent naming its client order id.
BatchOrderOutcome to_batch_outcome(CreateBatchOrderResult entry, zq_core::domain::Exchange exchange);

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const std::vector<GetBalanceResult>& accounts,
                                                                zq_core::domain::Exchange exchange);

// The book of `symbol` as KuCoin sent it, stamped now.
zq_core::domain::UnifiedOrderBookSnapshot to_unified_order_book(const OrderBookSnapshot& book,
                                                                zq_core::domain::CurrencyPair symbol,
                                                                zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::kucoin::models
