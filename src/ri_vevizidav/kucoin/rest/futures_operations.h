#pragma once

// The operations of the KuCoin futures clients, each reading the market row of its connection: orders placed (in
// whole lots on the pair's contract), cancelled (by exchange id, by client id on the pair's contract, or every
// order and untriggered stop order of a contract), listed (every page of both), the account overview, the order book
// and the funding rate. A pair the market trades no contract of is refused before anything is sent ("KucoinLinear
// trades no contract of BTC/USD"). Each answer is logged at DEBUG under the market's target ("Raw response from
// [<operation>]: ...") before it is read; an answer that does not read is a ParsingError "Unable to parse <what>:
// ...".

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ri_vevizidav/kucoin/models/futures_conversion.h"
#include "ri_vevizidav/kucoin/rest/futures_instruments.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::kucoin {

// POST "/api/v1/orders" (futures_order_body.h). The unified order carries the request's terms and pair
// ("BTC/USDT") and the "clientOid" sent.
Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> place_futures_order(
    const FuturesConnection& connection, const ContractTable& contracts, zq_core::domain::OrderRequest request);

// DELETE "/api/v1/orders/<id>", or "/api/v1/orders/client-order/<clientOid>?symbol=<the pair's contract>" (a
// request without a pair is refused: "Symbol is required!"); the id is one encoded path segment.
Task<zq_core::domain::UnifiedOrder<models::futures::CancelOrderResult>> cancel_futures_order(
    const FuturesConnection& connection, const ContractTable& contracts, zq_core::domain::CancelOrderRequest request);

// DELETE "/api/v3/orders?symbol=<the pair's contract>", then DELETE "/api/v1/stopOrders?symbol=<the contract>" (KuCoin
// keeps untriggered stop orders apart); each answer must be KuCoin's envelope.
Task<void> cancel_all_futures_orders(const FuturesConnection& connection, const ContractTable& contracts,
                                     const zq_core::domain::CurrencyPair& symbol);

// GET "/api/v1/orders" with "status" "active", then GET "/api/v1/stopOrders" (order_pages.h), of the pair's contract
// (among `contracts`, the market's own) when given. Extras taken: "side", "type", "startAt", "endAt". Quantities in
// the unit orders are placed in, by `lots`, which is asked again for a contract it lacks. Orders on the other
// margin's contracts are left out; an order on a contract not even the list asked again holds fails the list ("Open
// order <id> is on <contract>, ..."): its quantity in that unit is unknown.
Task<zq_core::domain::ListedOrders<models::futures::GetOrderResult>> get_open_futures_orders(
    const FuturesConnection& connection, const ContractTable& contracts, std::shared_ptr<ContractLots> lots,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    std::size_t max_pages);

// GET "/api/v1/account-overview" ("type" "trade"): once, or once per named currency, in order; one balance each.
Task<std::vector<zq_core::domain::UnifiedBalance>> get_futures_account_balance(
    const FuturesConnection& connection, std::optional<std::vector<std::string>> currencies);

// GET "/api/v1/level2/snapshot?symbol=<the pair's contract>".
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_futures_order_book(const FuturesConnection& connection,
                                                                       const ContractTable& contracts,
                                                                       zq_core::domain::CurrencyPair symbol);

// GET "/api/v1/contracts/<the pair's contract>".
Task<zq_core::domain::UnifiedFundingRate> get_futures_funding_rate(const FuturesConnection& connection,
                                                                   const ContractTable& contracts,
                                                                   zq_core::domain::CurrencyPair symbol);

}  // namespace ri_vevizidav::kucoin
