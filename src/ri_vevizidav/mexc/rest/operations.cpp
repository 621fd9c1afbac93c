#include "ri_vevizidav/mexc/rest/operations.h"

#include "ri_vevizidav/binance/rest/operations.h"
#include "ri_vevizidav/mexc/models/order_book.h"

namespace ri_vevizidav::mexc {

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
    const Connection& connection, std::string_view path, zq_core::domain::Exchange exchange,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    zq_core::client::rest::ReasonCut cut) {
    if (!symbol) co_return std::unexpected(zq_core::domain::GeneralError("Symbol is required!"));
    auto reply = co_await binance::send_order_book_request(connection, path, exchange, *symbol, extra_params);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = binance::read_body<models::OrderBookSnapshot>(*reply, "order book", cut);
    if (!book) co_return std::unexpected(std::move(book.error()));
    co_return models::into_unified(*book, exchange, *symbol);
}

}  // namespace ri_vevizidav::mexc
