/*
 * Sends the cancel and order book requests and turns order book replies into the unified snapshot.
 * A cancel hands its reply back unread, for the caller to judge. Both snapshot functions go
 * through send_order_book_request, then read the body and convert it; they differ in the model
 * they read, the default depth and how the conversion learns the symbol. A failed step ends the
 * call with its own error.
 */
#include "ri_vevizidav/binance/rest/operations.h"

#include <algorithm>
#include <string>

#include "platform/text/display.h"
#include "ri_vevizidav/binance/models/depth_snapshot.h"
#include "ri_vevizidav/binance/models/order_book.h"

namespace ri_vevizidav::binance {

using zq_core::domain::GeneralError;

Task<RestResponse> send_cancel(const Connection& connection, std::string_view path,
                               zq_core::domain::CancelOrderRequest request, SymbolOf symbol_of,
                               std::string_view client_id_key) {
    // Checked before the dereference below, so a request without a pair fails with nothing sent.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    auto symbol = symbol_of(*request.currency_pair, request.extra_params);
    if (!symbol) co_return std::unexpected(std::move(symbol.error()));
    QueryParams params{{"symbol", std::move(*symbol)}};
    // The kind of id picks the parameter name: exchange id 123 goes out as orderId=123, while
    // another kind goes under client_id_key.
    params[request.order_id.is_exchange() ? std::string("orderId") : std::string(client_id_key)] =
        request.order_id.to_string();
    std::string description = "Cancel order";
    co_return co_await connection.request(HttpMethod::Delete, path, std::move(params), Signing::Signed, "cancel_order",
                                          std::move(description));
}

Task<RestResponse> send_order_book_request(const Connection& connection, std::string_view path,
                                           zq_core::domain::Exchange exchange,
                                           const zq_core::domain::CurrencyPair& symbol,
                                           const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                           std::string_view default_depth) {
    std::string description = "Order book for '" + platform::text::display(symbol) + "'";
    // This is a plain function, not a coroutine, so default_depth is copied into the parameters
    // during the call, before the returned task is awaited.
    QueryParams params{{"symbol", symbol.to_exchange_symbol(exchange)}, {"limit", std::string(default_depth)}};
    if (extra_params) {
        const auto limit = extra_params->find("limit");
        // The caller's limit replaces the default as given: with a default of 100 and "limit" set
        // to "5", 5 is sent. Other extra parameters are not forwarded.
        if (limit != extra_params->end()) params["limit"] = limit->second;
    }
    return connection.request(HttpMethod::Get, path, std::move(params), Signing::Public, "get_order_book_snapshot",
                              std::move(description));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
    const Connection& connection, std::string_view path, zq_core::domain::Exchange exchange,
    const models::SymbolInfoMap& symbols, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    auto reply = co_await send_order_book_request(connection, path, exchange, *symbol, extra_params);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = read_body<models::OrderBookSnapshot>(*reply, "order book", reason_cut);
    if (!book) co_return std::unexpected(std::move(book.error()));
    // Must come before the conversion, whose arguments name the pair nowhere else.
    book->symbol = symbol->to_exchange_symbol(exchange);
    co_return models::into_unified(*book, symbols, exchange);
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_depth_snapshot(
    const Connection& connection, std::string_view path, zq_core::domain::Exchange exchange,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    ReasonCut cut) {
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    std::string depth(default_order_book_depth);
    // The deepest listed depth is asked for: 5, 20 and 100 give "100". With no list or an empty
    // one the default stays; the empty test also keeps max_element from returning an end iterator
    // that would be dereferenced.
    if (const auto depths = zq_core::domain::order_book_depths(exchange); depths && !depths->empty()) {
        depth = std::to_string(*std::max_element(depths->begin(), depths->end()));
    }
    auto reply = co_await send_order_book_request(connection, path, exchange, *symbol, extra_params, depth);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = read_body<models::DepthSnapshot>(*reply, "order book", cut);
    if (!book) co_return std::unexpected(std::move(book.error()));
    // The pair is passed directly, so no symbol table is needed here.
    co_return models::into_unified(*book, exchange, *symbol);
}

}  // namespace ri_vevizidav::binance
