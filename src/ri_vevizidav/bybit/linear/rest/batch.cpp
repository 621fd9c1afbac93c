// Placing, amending and cancelling several orders in one request. Every request is checked before anything is
// sent; the answer gives one outcome per entry, an entry Bybit refused being that entry's error.

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::linear::rest {

namespace json = platform::json;
namespace kit = bybit::rest;

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<zq_core::domain::OrderRequest> requests) const {
    // Taken from the untouched requests before the loop, so the description covers the whole
    // batch, not just the entry being worked on.
    std::string description = "Place batch order for " + platform::text::debug(requests);
    json::Value::Array items;
    // An empty vector is not refused here: the loop is skipped and send_batch receives an empty
    // array.
    items.reserve(requests.size());
    for (const auto& request : requests) {
        const std::string symbol = request.currency_pair.to_symbol();
        auto qty =
            kit::checked_quantity(market, kit::lot_of(symbol_info_, symbol), request.currency_pair, request.quantity);
        // The first refusal ends the whole call. With three orders and a bad quantity in the
        // second, the first is dropped unsent and the third is never looked at.
        if (!qty) co_return std::unexpected(std::move(qty.error()));
        // The null pointer means no referer is collected: one request carries many orders, and
        // send_batch is given no referer header.
        auto item = kit::order_item(market, request, symbol, std::move(*qty), nullptr);
        if (!item) co_return std::unexpected(std::move(item.error()));
        items.emplace_back(std::move(*item));
    }
    co_return co_await kit::send_batch<models::CreateBatchOrderInfo>(
        connection_, "/v5/order/create-batch", std::move(items), "place_batch_order", std::move(description));
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<zq_core::domain::CancelOrderRequest> requests) const {
    json::Value::Array items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        // The pair is optional in a cancel request, so it is tested before the dereference; one
        // entry without it stops the whole batch.
        if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
        json::Value::Object item;
        item["symbol"] = json::Value(request.currency_pair->to_symbol());
        // The symbol alone doesn't single out an order, so the id from the request is added to the
        // same item.
        kit::put_order_id(item, request.order_id);
        items.emplace_back(std::move(item));
    }
    co_return co_await kit::send_batch<models::CancelBatchOrderInfo>(
        connection_, "/v5/order/cancel-batch", std::move(items), "cancel_batch_order", "Cancel batch order");
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<zq_core::domain::ReplaceOrderRequest> requests) const {
    std::string description = "Replace order for " + platform::text::debug(requests);
    json::Value::Array items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        const std::string symbol = request.currency_pair.to_symbol();
        // An amended quantity passes through the same lot check as that of a new order.
        auto qty =
            kit::checked_quantity(market, kit::lot_of(symbol_info_, symbol), request.currency_pair, request.quantity);
        if (!qty) co_return std::unexpected(std::move(qty.error()));
        // amend_item returns the item itself and not a result to test, so the quantity check is
        // the only step in this loop that can refuse an amendment.
        items.emplace_back(kit::amend_item(request, symbol, std::move(*qty)));
    }
    co_return co_await kit::send_batch<models::ReplaceBatchOrderInfo>(
        connection_, "/v5/order/amend-batch", std::move(items), "replace_batch_order", std::move(description));
}

}  // namespace ri_vevizidav::bybit::linear::rest
