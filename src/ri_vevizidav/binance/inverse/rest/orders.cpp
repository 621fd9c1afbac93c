// Placing, amending and cancelling single orders, and the open orders.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"

namespace ri_vevizidav::binance::inverse::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

template <class Record>
Result<UnifiedOrder<Record>> read_unified(const zq_core::client::rest::RestResponse& reply,
                                          const SymbolInfoMap& symbols) {
    auto record = models::read_order<Record>(reply.content);
    if (!record) return std::unexpected(detail::parse_failure("order", record.error()));
    return models::to_unified_order(std::move(*record), symbols);
}

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    auto params = detail::order_params(*this, request);
    if (!params) co_return std::unexpected(std::move(params.error()));
    KN_LOG_INFO(detail::log_target, "Create order for {}", platform::text::debug(*params));
    auto uri = url("/dapi/v1/order", *params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply =
        co_await detail::send(*this, detail::Method::Post, std::move(*uri), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::CreateOrderResult>(*reply, unified_symbol_info_);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    QueryParams params = detail::replace_params(request);
    auto uri = url("/dapi/v1/order", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Replace order for " + platform::text::debug(request);
    auto reply =
        co_await detail::send(*this, detail::Method::Put, std::move(*uri), "replace_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::ReplaceOrderResult>(*reply, unified_symbol_info_);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    QueryParams params{{"symbol", request.currency_pair->to_exchange_symbol(exchange_value)}};
    params[request.order_id.is_exchange() ? "orderId" : "origClientOrderId"] = request.order_id.to_string();
    auto uri = url("/dapi/v1/order", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await detail::send(*this, detail::Method::Delete, std::move(*uri), "cancel_order", "Cancel order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::CancelOrderResult>(*reply, unified_symbol_info_);
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    QueryParams params{{"symbol", symbol.to_exchange_symbol(exchange_value)}};
    auto uri = url("/dapi/v1/allOpenOrders", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply =
        co_await detail::send(*this, detail::Method::Delete, std::move(*uri), "cancel_all_orders", "Cancel all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return Result<void>{};
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(std::optional<CurrencyPair> symbol,
                                                                                std::optional<ExtraParams>) const {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_exchange_symbol(exchange_value);
    auto uri = url("/dapi/v1/openOrders", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply =
        co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_open_orders", "Get open orders");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto records = models::read_orders<models::GetOrderResult>(reply->content);
    if (!records) co_return std::unexpected(detail::parse_failure("order", records.error()));
    std::vector<UnifiedOrder<models::GetOrderResult>> out;
    out.reserve(records->size());
    for (auto& record : *records) {
        auto order = models::to_unified_order(std::move(record), unified_symbol_info_);
        if (!order) co_return std::unexpected(std::move(order.error()));
        out.push_back(std::move(*order));
    }
    co_return out;
}

}  // namespace ri_vevizidav::binance::inverse::rest
