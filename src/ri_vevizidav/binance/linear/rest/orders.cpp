// Placing, amending and cancelling single orders, and the open orders.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"

namespace ri_vevizidav::binance::linear::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

template <class Record>
Result<UnifiedOrder<Record>> read_unified(const zq_core::client::rest::RestResponse& reply) {
    auto record = models::read_order<Record>(reply.content);
    if (!record) return std::unexpected(detail::parse_failure("order", record.error()));
    return binance::models::to_unified_order(std::move(*record));
}

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    auto params = detail::order_params(*this, request);
    if (!params) co_return std::unexpected(std::move(params.error()));
    KN_LOG_DEBUG(detail::log_target, "{}", platform::text::debug(*params));
    auto uri = url("/fapi/v1/order", *params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    KN_LOG_DEBUG(detail::log_target, "{}", masked_signature(*uri));
    std::string description = "Place order for " + platform::text::debug(request);
    auto reply =
        co_await detail::send(*this, detail::Method::Post, std::move(*uri), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::CreateOrderResult>(*reply);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    QueryParams params = detail::replace_params(request);
    auto uri = url("/fapi/v1/order", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    KN_LOG_DEBUG(detail::log_target, "{}", masked_signature(*uri));
    std::string description = "Replace order for " + platform::text::debug(request);
    auto reply =
        co_await detail::send(*this, detail::Method::Put, std::move(*uri), "replace_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::ReplaceOrderResult>(*reply);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    QueryParams params{{"symbol", request.currency_pair->to_symbol()}};
    params[request.order_id.is_exchange() ? "orderId" : "origClientOrderId"] = request.order_id.to_string();
    auto uri = url("/fapi/v1/order", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Cancel order";
    auto reply =
        co_await detail::send(*this, detail::Method::Delete, std::move(*uri), "cancel_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::CancelOrderResult>(*reply);
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    QueryParams params{{"symbol", symbol.to_symbol()}};
    auto uri = url("/fapi/v1/allOpenOrders", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Cancel all order";
    auto reply = co_await detail::send(*this, detail::Method::Delete, std::move(*uri), "cancel_all_orders",
                                       std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return Result<void>{};
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(std::optional<CurrencyPair> symbol,
                                                                                std::optional<ExtraParams>) const {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_exchange_symbol(exchange_value);
    auto uri = url("/fapi/v1/openOrders", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Get open orders";
    auto reply =
        co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_open_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto records = models::read_orders<models::GetOrderResult>(reply->content);
    if (!records) co_return std::unexpected(detail::parse_failure("order", records.error()));
    co_return binance::models::to_unified_orders(std::move(*records));
}

}  // namespace ri_vevizidav::binance::linear::rest
