#pragma once

// Bybit order answers as unified orders, each keeping Bybit's own record in `orig`.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "ri_vevizidav/bybit/models/batch.h"
#include "ri_vevizidav/bybit/models/copy_trade.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/order_activity.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::models {

// A placed order: both ids from the answer, the symbol, side, type, time in force, price, quantity and
// reduce-only flag from the request. The symbol is the pair written with "/" (BTC/USDT), or for BybitOption
// the instrument name built from the request's option parameters (BTC-5JAN24-40000-P).
zq_core::domain::UnifiedOrder<CreateOrderResult> to_unified_order(const Response<CreateOrderResult>& response,
                                                                  const zq_core::domain::OrderRequest& request,
                                                                  zq_core::domain::Exchange exchange);

// An amended order: as a placed one, without time in force and order type.
zq_core::domain::UnifiedOrder<ReplaceOrderResult> to_unified_order(const Response<ReplaceOrderResult>& response,
                                                                   const zq_core::domain::ReplaceOrderRequest& request,
                                                                   zq_core::domain::Exchange exchange);

// The same from the answer's result alone (copy trading's envelope is another).
zq_core::domain::UnifiedOrder<CreateOrderResult> to_unified_order(const CreateOrderResult& result,
                                                                  const zq_core::domain::OrderRequest& request,
                                                                  zq_core::domain::Exchange exchange);
// A cancelled order: the two ids and the exchange only.
zq_core::domain::UnifiedOrder<CancelOrderResult> to_unified_order(const Response<CancelOrderResult>& response,
                                                                  zq_core::domain::Exchange exchange);

zq_core::domain::UnifiedOrder<CancelOrderResult> to_unified_order(const CancelOrderResult& result,
                                                                  zq_core::domain::Exchange exchange);
// A copy-trading close: the two ids, the pair written with "/" and the exchange.
zq_core::domain::UnifiedOrder<CloseOrderResult> to_unified_order(const CloseOrderResult& result,
                                                                 const zq_core::domain::CurrencyPair& symbol,
                                                                 zq_core::domain::Exchange exchange);
// The first order of a query (a block-trade limit order shows as PostOnly), with the whole result as `orig`.
// Fails with "Exchange returned an empty result" for an empty list, then with "Unknown category: " and the
// quoted category for a category other than spot, linear, inverse and option.
std::expected<zq_core::domain::UnifiedOrder<GetOrderResult>, zq_core::domain::GeneralError> to_unified_order(
    const GetOrderResult& result);

// Every order of a query, in list order, each with the whole result as `orig`. Fails for an unknown category
// (also when the list is empty).
std::expected<std::vector<zq_core::domain::UnifiedOrder<GetOrderResult>>, zq_core::domain::GeneralError>
to_unified_orders(const GetOrderResult& result);

// The states of an order page's orders that read (order_activity.h), in page order, each with its status and times;
// each record that did not read is added to `unread`, named by its "orderId". Fails for an unknown category.
std::expected<void, zq_core::domain::GeneralError> add_order_states(
    const OrderPage& page, std::vector<zq_core::domain::UnifiedOrderState>& states,
    std::vector<zq_core::domain::UnreadOrderRecord>& unread);

// The fills of an execution page that read, in page order: its records of the kinds that fill an order ("Trade",
// "AdlTrade", "BustTrade", "BlockTrade"); each record that did not read is added to `unread`.
void add_fills(const ExecutionPage& page, std::vector<zq_core::domain::UnifiedFill>& fills,
               std::vector<zq_core::domain::UnreadOrderRecord>& unread);

// Whether an execution of this kind fills an order ("Trade", "AdlTrade", "BustTrade", "BlockTrade"; a funding
// payment or a settlement does not).
bool fill_of_an_order(std::string_view exec_type);

// What an order record tells of the exit Bybit made of another order's fill or of a position: for the stop order
// types TakeProfit, StopLoss, PartialTakeProfit, PartialStopLoss and TrailingStop, that kind and the client order id
// the record names as its parent ("parentOrderLinkId"; empty when it names none); none for another order. The
// stream's order records and the REST ones are read alike.
std::optional<zq_core::domain::ExchangeExit> exit_of(std::string_view stop_order_type,
                                                     std::string_view parent_order_link_id);

// The order type an execution names ("Market", "Limit"); none for the others ("UNKNOWN", "").
std::optional<zq_core::domain::OrderType> fill_order_type(std::string_view text);

// An execution's fee and its coin ("execFee", "feeCurrency"), the stream's and the list's alike: a coin only with a
// fee, none where the record leaves either out.
void put_fee(zq_core::domain::UnifiedFill& fill, std::optional<double> fee, const std::string& coin);

// A record's time in milliseconds since the epoch; none for 0 (Bybit's "" or "0") or one out of range.
std::optional<zq_core::domain::UtcTime> time_of_millis(std::uint64_t millis);

// The exchange of an order query's category.
std::expected<zq_core::domain::Exchange, zq_core::domain::GeneralError> exchange_of_category(std::string_view category);

// One entry of a batch answer: the order, or the error Bybit reported for that entry.
template <class Entry>
using BatchOrderOutcome = std::expected<zq_core::domain::UnifiedOrder<Entry>, zq_core::domain::ExchangeError>;

// One outcome per entry of the answer's list, in list order. An entry whose "retExtInfo" code is not 0 is that
// entry's error, one whose outcome "retExtInfo" does not state a ParsingError (batch_outcome.h); the others are
// orders with both ids, the symbol as Bybit wrote it, the exchange and the entry as `orig`.
std::vector<BatchOrderOutcome<CreateBatchOrderResult>> to_unified_orders(const Response<CreateBatchOrderInfo>& response,
                                                                         zq_core::domain::Exchange exchange);
std::vector<BatchOrderOutcome<CancelBatchOrderResult>> to_unified_orders(const Response<CancelBatchOrderInfo>& response,
                                                                         zq_core::domain::Exchange exchange);
std::vector<BatchOrderOutcome<ReplaceBatchOrderResult>> to_unified_orders(
    const Response<ReplaceBatchOrderInfo>& response, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::bybit::models
