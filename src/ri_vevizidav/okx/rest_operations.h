#pragma once

// The OKX REST operations that every OKX market client offers the same way, whatever its market: placing and
// cancelling orders (single and in batches), the pending orders and the account balance. A market client hands
// its connection (`Caller`), its instrument table and its order policy (order_entry.h); every entry is built and
// checked before anything is sent. OKX judges each order of an answer on its own ("sCode"): a single order fails
// with its verdict, a batch reports it per entry beside the orders it placed. Each answer is logged at DEBUG
// under the market's target ("Raw response from [<operation>]: ...") before it is read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/okx/order_entry.h"
#include "ri_vevizidav/okx/rest_support.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx {

using ExtraParams = zq_core::domain::ExtraParams;
template <class Entry>
using BatchOutcomes = std::vector<models::BatchOrderOutcome<Entry>>;

// The client an operation runs on. It must outlive the operation.
struct Caller {
    const RestClient* rest;
    std::string_view host;
    zq_core::domain::Environment environment;
    std::string_view log_target;
};

// A signed GET of `path` with its query and the client's environment, the answer logged and not yet read.
boost::asio::awaitable<std::expected<zq_core::client::rest::RestResponse, GeneralError>> get_json(
    Caller caller, std::string_view path, const QueryParams* params, const QueryLists* lists, std::string_view name,
    std::string description);

// What a market's pending-orders query fixes.
struct OpenOrderQuery {
    std::string_view inst_type;  // "instType": "SWAP", "SPOT"
    zq_core::domain::Exchange exchange;
    // Instruments whose contract sizes turn OKX's counts into base quantities; none when OKX counts in base units.
    const models::InstrumentTable* contract_sizes = nullptr;
    // The refusal of a "limit" outside 1 to 100; the helper's own text when empty.
    std::string_view limit_refusal = {};
};

// POST "/api/v5/trade/order". The unified order carries the request's pair, side, type, price and quantity; no
// reduce-only flag where the policy has no reduce-only form.
template <class Table>
Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(Caller caller, const Table& instruments,
                                                                           zq_core::domain::OrderRequest request,
                                                                           const OrderPolicy& policy);

// POST "/api/v5/trade/batch-orders": one outcome per entry of the answer.
template <class Table>
Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
    Caller caller, const Table& instruments, std::vector<zq_core::domain::OrderRequest> requests,
    const OrderPolicy& policy);

// POST "/api/v5/trade/amend-order".
Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
    Caller caller, const models::InstrumentTable& instruments, zq_core::domain::ReplaceOrderRequest request,
    const OrderPolicy& policy);

// POST "/api/v5/trade/amend-batch-orders": one outcome per entry of the answer.
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
    Caller caller, const models::InstrumentTable& instruments,
    std::vector<zq_core::domain::ReplaceOrderRequest> requests, const OrderPolicy& policy);

// POST "/api/v5/trade/cancel-order", the members in the body only.
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(Caller caller,
                                                                            zq_core::domain::CancelOrderRequest request,
                                                                            const OrderPolicy& policy);

// POST "/api/v5/trade/cancel-batch-orders": one outcome per entry of the answer.
Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
    Caller caller, std::vector<zq_core::domain::CancelOrderRequest> requests, const OrderPolicy& policy);

// Not offered on OKX: a WARN under the market's target and the failure "OKX has no [cancel_all_orders]".
Task<void> cancel_all_orders(std::string_view log_target);

// GET "/api/v5/trade/orders-pending": one page; "instId" from the pair, the query's "instType", and of the extra
// parameters "uly", "instFamily", "ordType", "state", "after", "before" and a checked "limit" as written.
Task<std::vector<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_open_orders(
    Caller caller, std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params,
    OpenOrderQuery query);

// GET "/api/v5/account/balance", `currencies` as "ccy" (BTC,ETH): one balance per currency.
Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
    Caller caller, std::optional<std::vector<std::string>> currencies, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::okx
