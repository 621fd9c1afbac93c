// Placing, cancelling and amending several orders in one request. Every request is checked before anything is
// sent; each element of the answer is an order, that entry's own {"code","msg"} refusal, or an error of its own
// when the client does not know the answered symbol.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"

namespace ri_vevizidav::binance::inverse::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;

namespace {

// The common path of the three batch operations: sign, log, send, then read the answer entry by
// entry. A failure to sign or send is the error of the whole batch, while a failed conversion
// stays with its entry. The client is held by reference across the suspension, so it must outlive
// the task.
template <class Record>
boost::asio::awaitable<Result<BatchOutcomes<Record>>> send_batch(const Client& client, detail::Method method,
                                                                 QueryParams params, std::string_view name,
                                                                 std::string description) {
    // The parameters go into the signed address here; the send below is given that address and no
    // parameters of its own.
    auto uri = client.url("/dapi/v1/batchOrders", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    // The address carries the signature by now, so only its masked form is logged. This has to
    // come before the address is moved into the send.
    KN_LOG_DEBUG(detail::log_target, "after sign: {}", masked_signature(*uri));
    auto reply = co_await detail::send(client, method, std::move(*uri), name, std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    const SymbolInfoMap& symbols = client.unified_symbol_info();
    co_return binance::read_batch_outcomes<Record>(
        *reply,
        [&symbols](
            Record record) -> std::expected<zq_core::domain::UnifiedOrder<Record>, zq_core::domain::ExchangeError> {
            // The reader wants an ExchangeError for each entry, so the text of a failed conversion
            // is carried over under the kind Unknown, with no value for the last argument.
            auto order = models::to_unified_order(std::move(record), symbols);
            if (!order)
                return std::unexpected(zq_core::domain::ExchangeError::make(zq_core::domain::ExchangeErrorKind::Unknown,
                                                                            order.error().message(), std::nullopt));
            return std::move(*order);
        });
}

}  // namespace

// An empty list succeeds at once with empty outcomes and sends nothing. Otherwise the checked
// orders are written into one text under the single key "batchOrders".
Task<BatchOutcomes<models::CreateOrderResult>> Client::place_batch_order(std::vector<OrderRequest> requests) const {
    if (requests.empty()) co_return BatchOutcomes<models::CreateOrderResult>{};
    std::vector<QueryParams> items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        auto params = detail::order_params(*this, request);
        // One refused order refuses the batch: if the second of three fails its checks, the third
        // is not looked at and the first is not sent either.
        if (!params) co_return std::unexpected(std::move(params.error()));
        items.push_back(std::move(*params));
    }
    QueryParams params{{"batchOrders", binance::batch_text(items)}};
    std::string description = "Place order for " + platform::text::debug(requests);
    co_return co_await send_batch<models::CreateOrderResult>(*this, detail::Method::Post, std::move(params),
                                                             "place_batch_order", std::move(description));
}

// Amends with a PUT to the same path. replace_params returns a plain map and cannot fail, so
// unlike placement this loop has no refusal and compares no quantity with the symbol's limits.
Task<BatchOutcomes<models::ReplaceOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    if (requests.empty()) co_return BatchOutcomes<models::ReplaceOrderResult>{};
    std::vector<QueryParams> items;
    items.reserve(requests.size());
    for (const auto& request : requests) items.push_back(detail::replace_params(request));
    QueryParams params{{"batchOrders", binance::batch_text(items)}};
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    co_return co_await send_batch<models::ReplaceOrderResult>(*this, detail::Method::Put, std::move(params),
                                                              "replace_batch_order", std::move(description));
}

Task<BatchOutcomes<models::CancelOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    if (requests.empty()) co_return BatchOutcomes<models::CancelOrderResult>{};
    // Here one call builds the parameters for the whole list, and it may refuse them; the error
    // then returns before anything is signed.
    auto params = binance::cancel_batch_params(requests, exchange_value, detail::log_target);
    if (!params) co_return std::unexpected(std::move(params.error()));
    co_return co_await send_batch<models::CancelOrderResult>(*this, detail::Method::Delete, std::move(*params),
                                                             "cancel_batch_order", "Cancel batch order");
}

}  // namespace ri_vevizidav::binance::inverse::rest
