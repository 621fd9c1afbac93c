/*
 * Maps Bybit's order answers, order pages and execution pages onto the common order, order state
 * and fill types. Answers to placing, amending, cancelling and closing go through `with_ids`, and
 * where a request is at hand the terms the answer lacks are filled in from it. Queried orders go
 * through `from_entry`, which needs the exchange that `exchange_of_category` finds from the
 * answer's category. Batch answers go through `batch_outcomes`, which pairs each entry with its
 * own error. The page readers append to vectors the caller owns, so several pages can be gathered
 * into the same ones. No state is kept between calls.
 */
#include "ri_vevizidav/bybit/models/order_conversion.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/models/batch_outcome.h"
#include "ri_vevizidav/bybit/models/option_symbol.h"
#include "ri_vevizidav/bybit/models/spot_market_buy.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::ExtraParams;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedOrder;

namespace {

// An option's name takes only the base coin from the pair and the rest from `extra_params`, so the
// quote coin has no part in it. The other exchanges ignore `extra_params`.
std::string order_symbol(const CurrencyPair& pair, const std::optional<ExtraParams>& extra_params, Exchange exchange) {
    if (exchange == exchanges::BybitOption) return option_symbol_from_params(pair.base, extra_params);
    return pair.to_symbol('/');
}

// The common start of each order built here. It sets only the ids, the exchange and `orig`; what a
// caller does not set afterwards keeps the default of `UnifiedOrder`. `orig` is a copy, so the
// order may outlive the answer it came from.
template <class Orig>
UnifiedOrder<Orig> with_ids(const std::string& order_id, const std::string& order_link_id, Exchange exchange,
                            const Orig& orig) {
    UnifiedOrder<Orig> order;
    order.exchange_order_id = ExchangeOrderId(order_id);
    order.client_order_id = ClientOrderId(order_link_id);
    order.exchange = exchange;
    order.orig = orig;
    return order;
}

// The order's size in the base coin: a spot market buy's amount of the quote coin becomes what it bought and, until
// it has ended, what the rest buys at its average price (else its price, else the last price as it was created); 0
// while that cannot be said.
double quantity_of(const GetOrderData& entry, Exchange exchange) {
    const bool market_order = entry.order_type.kind == zq_core::domain::OrderTypeKind::Market;
    // An amount already in the base coin is returned as it stands, before any price is looked at.
    if (!ordered_in_quote(exchange == exchanges::BybitSpot, entry.side, market_order, entry.market_unit)) {
        return entry.qty;
    }
    // The first price above zero wins. With no average price, a price of 0 and a last price of 50,
    // the result is 50. The test is written as `!(price > 0.0)` so that a NaN also falls through
    // to the next candidate, which `price <= 0.0` would let pass.
    double price = entry.avg_price.value_or(0.0);
    if (!(price > 0.0)) price = entry.price;
    if (!(price > 0.0)) price = entry.last_price_on_created.value_or(0.0);
    // A status text that gives no status counts as not finished, and the `status &&` below keeps
    // the empty optional from being dereferenced.
    const auto status = zq_core::domain::order_status_from_text(entry.order_status);
    return spot_buy_size({entry.qty, entry.cum_exec_qty.value_or(0.0), entry.cum_exec_value, price,
                          status && zq_core::domain::is_finished(*status), std::nullopt})
        .value_or(0.0);
}

// An order of a query's answer; its record is the answer as it told this order, its own entry alone (each order of a
// list holding the whole list would cost a copy of the list per order).
UnifiedOrder<GetOrderResult> from_entry(const GetOrderData& entry, Exchange exchange, const GetOrderResult& result) {
    // Of `result` only the cursor and the category are used. The list is rebuilt with this one
    // entry, so converting a list of 50 orders copies 50 entries into the records and not 2500.
    auto order = with_ids(entry.order_id, entry.order_link_id, exchange,
                          GetOrderResult{result.next_page_cursor, result.category, {entry}});
    // The symbol stays as Bybit wrote it, unlike that of a placed order, which is built from the
    // request's pair.
    order.symbol = entry.symbol;
    order.time_in_force = entry.time_in_force;
    order.side = entry.side;
    order.order_type = entry.order_type;
    order.price = entry.price;
    order.quantity = quantity_of(entry, exchange);
    order.is_reduce_only = entry.reduce_only;
    order.filled_quantity = entry.cum_exec_qty;
    order.filled_value = entry.cum_exec_value;
    order.average_price = entry.avg_price;
    order.status = zq_core::domain::order_status_from_text(entry.order_status);
    // A time of 0 leaves the field empty instead of showing an order from 1970.
    order.created_time = time_of_millis(entry.created_time);
    order.updated_time = time_of_millis(entry.updated_time);
    order.exit_of = exit_of(entry.stop_order_type, entry.parent_order_link_id);
    return order;
}

// The stop order types of the exits Bybit makes of an order's fill or of a position: orders of their own, under
// ids of their own and no client order id.
constexpr std::string_view kExitKinds[] = {"TakeProfit", "StopLoss", "PartialTakeProfit", "PartialStopLoss",
                                           "TrailingStop"};

// Shared by the three batch answers. `Entry` needs `order_id`, `order_link_id` and `symbol`, and
// each entry is copied into its order's `orig`.
template <class Entry>
std::vector<BatchOrderOutcome<Entry>> batch_outcomes(const std::vector<Entry>& entries,
                                                     const std::unordered_map<std::string, platform::json::Value>& ext,
                                                     Exchange exchange) {
    // Asked for `entries.size()` errors, so that `errors[i]` belongs to `entries[i]` in the loop
    // below.
    const auto errors = batch_entry_errors(ext, entries.size());
    std::vector<BatchOrderOutcome<Entry>> out;
    out.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (errors[i]) {
            // A failed entry still takes its place in the output. Dropping it would shift the
            // later ones, and callers could no longer match outcomes to entries by index.
            out.emplace_back(std::unexpected(*errors[i]));
            continue;
        }
        const Entry& entry = entries[i];
        auto order = with_ids(entry.order_id, entry.order_link_id, exchange, entry);
        order.symbol = entry.symbol;
        out.emplace_back(std::move(order));
    }
    return out;
}

}  // namespace

std::optional<zq_core::domain::UtcTime> time_of_millis(std::uint64_t millis) {
    // The upper bound is checked before the cast. A value such as 9223372036854775808, one above
    // INT64_MAX, would otherwise turn into a negative count and so a time before the epoch.
    if (millis == 0 || millis > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    // A count that fits the signed type can still be refused by the conversion; that also gives
    // none.
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(millis));
    return time ? std::optional<zq_core::domain::UtcTime>(*time) : std::nullopt;
}

// The match is exact and case-sensitive, so "Spot" is an unknown category. The error quotes the
// text, which keeps an empty category visible in the message.
std::expected<Exchange, GeneralError> exchange_of_category(std::string_view category) {
    if (category == "spot") return exchanges::BybitSpot;
    if (category == "linear") return exchanges::BybitLinear;
    if (category == "inverse") return exchanges::BybitInverse;
    if (category == "option") return exchanges::BybitOption;
    return std::unexpected(GeneralError("Unknown category: " + platform::text::debug(category)));
}

UnifiedOrder<CreateOrderResult> to_unified_order(const Response<CreateOrderResult>& response,
                                                 const zq_core::domain::OrderRequest& request, Exchange exchange) {
    // Only the envelope's result is used, so both overloads give the same order for the same
    // result.
    return to_unified_order(response.result, request, exchange);
}

UnifiedOrder<CreateOrderResult> to_unified_order(const CreateOrderResult& result,
                                                 const zq_core::domain::OrderRequest& request, Exchange exchange) {
    auto order = with_ids(result.order_id, result.order_link_id, exchange, result);
    order.symbol = order_symbol(request.currency_pair, request.extra_params, exchange);
    // The answer itself carries just the ids, so the terms shown are those asked for, not those
    // Bybit confirmed.
    zq_core::domain::set_requested_terms(order, request);
    order.is_reduce_only = request.reduce_only;
    return order;
}

UnifiedOrder<ReplaceOrderResult> to_unified_order(const Response<ReplaceOrderResult>& response,
                                                  const zq_core::domain::ReplaceOrderRequest& request,
                                                  Exchange exchange) {
    const ReplaceOrderResult& result = response.result;
    auto order = with_ids(result.order_id, result.order_link_id, exchange, result);
    order.symbol = order_symbol(request.currency_pair, request.extra_params, exchange);
    // The terms come from the amend request, so they tell what this request asked for and not the
    // full state of the order.
    zq_core::domain::set_requested_terms(order, request);
    return order;
}

UnifiedOrder<CancelOrderResult> to_unified_order(const Response<CancelOrderResult>& response, Exchange exchange) {
    return to_unified_order(response.result, exchange);
}

UnifiedOrder<CancelOrderResult> to_unified_order(const CancelOrderResult& result, Exchange exchange) {
    return with_ids(result.order_id, result.order_link_id, exchange, result);
}

UnifiedOrder<CloseOrderResult> to_unified_order(const CloseOrderResult& result,
                                                const zq_core::domain::CurrencyPair& symbol, Exchange exchange) {
    auto order = with_ids(result.order_id, result.order_link_id, exchange, result);
    // The pair is written with "/" whatever the exchange; there is no option name here, as no
    // option parameters are passed in.
    order.symbol = symbol.to_symbol('/');
    return order;
}

std::expected<UnifiedOrder<GetOrderResult>, GeneralError> to_unified_order(const GetOrderResult& result) {
    // Checked before the category, so an empty list gives this error even when the category is
    // unknown too. It also guards the `front()` below.
    if (result.list.empty()) return std::unexpected(GeneralError("Exchange returned an empty result"));
    const auto exchange = exchange_of_category(result.category);
    if (!exchange) return std::unexpected(exchange.error());
    const GetOrderData& entry = result.list.front();
    auto order = from_entry(entry, *exchange, result);
    // Done after `from_entry`, which copies the entry's own time in force and would overwrite this
    // one.
    if (entry.order_type.kind == zq_core::domain::OrderTypeKind::BlockTradeLimit) {
        order.time_in_force = zq_core::domain::TimeInForce::PostOnly;
    }
    return order;
}

std::expected<void, GeneralError> add_order_states(const OrderPage& page,
                                                   std::vector<zq_core::domain::UnifiedOrderState>& states,
                                                   std::vector<zq_core::domain::UnreadOrderRecord>& unread) {
    // Unread records are handed over before either return below, so a page on which nothing could
    // be read still reports them, and they stay in `unread` even when the category then fails.
    std::ranges::move(zq_core::domain::unread_orders(page.list.unread, "orderId"), std::back_inserter(unread));
    // A page without readable orders succeeds without its category being looked at.
    if (page.list.empty()) return {};
    const auto exchange = exchange_of_category(page.category);
    if (!exchange) return std::unexpected(exchange.error());
    for (const GetOrderData& entry : page.list) {
        // The empty result spares copying the cursor and category for each order; the record then
        // holds the entry with both of those blank.
        auto order = from_entry(entry, *exchange, GetOrderResult{});
        if (entry.order_type.kind == zq_core::domain::OrderTypeKind::BlockTradeLimit) {
            order.time_in_force = zq_core::domain::TimeInForce::PostOnly;
        }
        states.push_back(zq_core::domain::to_unified_order_state(order));
    }
    return {};
}

bool fill_of_an_order(std::string_view exec_type) {
    return exec_type == "Trade" || exec_type == "AdlTrade" || exec_type == "BustTrade" || exec_type == "BlockTrade";
}

std::optional<zq_core::domain::ExchangeExit> exit_of(std::string_view stop_order_type,
                                                     std::string_view parent_order_link_id) {
    // The comparison is exact, so an empty or other stop order type is no exit. An exit whose
    // parent id is empty is still an exit. The views are copied into strings, so the result does
    // not depend on the caller's buffers.
    if (std::ranges::find(kExitKinds, stop_order_type) == std::end(kExitKinds)) return std::nullopt;
    return zq_core::domain::ExchangeExit{std::string(stop_order_type), std::string(parent_order_link_id)};
}

std::optional<zq_core::domain::OrderType> fill_order_type(std::string_view text) {
    if (text == "Market") return zq_core::domain::OrderType::market();
    if (text == "Limit") return zq_core::domain::OrderType::limit();
    return std::nullopt;
}

void put_fee(zq_core::domain::UnifiedFill& fill, std::optional<double> fee, const std::string& coin) {
    // Fee and coin are set together or not at all, leaving the fill as it was. A fee of 0 with a
    // coin is still recorded, since only a missing fee is tested for.
    if (!fee || coin.empty()) return;
    fill.fee = fee;
    fill.fee_coin = coin;
}

void add_fills(const ExecutionPage& page, std::vector<zq_core::domain::UnifiedFill>& fills,
               std::vector<zq_core::domain::UnreadOrderRecord>& unread) {
    std::ranges::move(zq_core::domain::unread_orders(page.list.unread, "orderId"), std::back_inserter(unread));
    for (const Execution& execution : page.list) {
        // Records of other kinds, and those without an order id, are passed over and not listed as
        // unread.
        if (!fill_of_an_order(execution.exec_type) || execution.order_id.empty()) continue;
        const auto time = time_of_millis(execution.exec_time);
        // A fill must have a time, so one without goes to `unread` with a reason, such as
        // "`execTime`: 0 is no time of a fill", and the loop goes on with the rest of the page.
        if (!time) {
            unread.push_back(
                {execution.order_id, "`execTime`: " + std::to_string(execution.exec_time) + " is no time of a fill"});
            continue;
        }
        // The values are given by position, so their order has to follow the member order of
        // `UnifiedFill`. Swapping price, quantity and value would still compile, as the compiler
        // cannot tell them apart.
        zq_core::domain::UnifiedFill fill{ExchangeOrderId(execution.order_id),
                                          ClientOrderId(execution.order_link_id),
                                          execution.exec_id,
                                          execution.exec_price,
                                          execution.exec_qty,
                                          execution.exec_value,
                                          *time};
        fill.side = execution.side;
        fill.order_type = fill_order_type(execution.order_type);
        fill.order_quantity = execution.order_qty;
        fill.order_price = execution.order_price;
        fill.leaves_quantity = execution.leaves_qty;
        put_fee(fill, execution.exec_fee, execution.fee_currency);
        // Only the kind is kept on a fill, hence the empty parent id.
        if (auto exit = exit_of(execution.stop_order_type, {})) fill.exit_kind = std::move(exit->kind);
        // For a spot market buy counted in the quote coin, the order's figures are turned into the
        // base coin. This comes after they have been copied in, because it works on the fill
        // itself.
        if (ordered_in_quote(page.category == "spot", fill.side, execution.order_type == "Market",
                             execution.market_unit)) {
            order_in_base_coin(fill, std::nullopt);
        }
        fills.push_back(std::move(fill));
    }
}

std::expected<std::vector<UnifiedOrder<GetOrderResult>>, GeneralError> to_unified_orders(const GetOrderResult& result) {
    const auto exchange = exchange_of_category(result.category);
    if (!exchange) return std::unexpected(exchange.error());
    std::vector<UnifiedOrder<GetOrderResult>> orders;
    orders.reserve(result.list.size());
    for (const GetOrderData& entry : result.list) orders.push_back(from_entry(entry, *exchange, result));
    return orders;
}

std::vector<BatchOrderOutcome<CreateBatchOrderResult>> to_unified_orders(const Response<CreateBatchOrderInfo>& response,
                                                                         Exchange exchange) {
    // The entries come from the result, but their errors come from the envelope's `ret_ext_info`,
    // so the whole response is needed here.
    return batch_outcomes(response.result.list, response.ret_ext_info, exchange);
}

std::vector<BatchOrderOutcome<CancelBatchOrderResult>> to_unified_orders(const Response<CancelBatchOrderInfo>& response,
                                                                         Exchange exchange) {
    return batch_outcomes(response.result.list, response.ret_ext_info, exchange);
}

std::vector<BatchOrderOutcome<ReplaceBatchOrderResult>> to_unified_orders(
    const Response<ReplaceBatchOrderInfo>& response, Exchange exchange) {
    return batch_outcomes(response.result.list, response.ret_ext_info, exchange);
}

}  // namespace ri_vevizidav::bybit::models
