/*
 * Opens the linear market's connection along with its symbol list, then serves lookups and
 * placements from that list without fetching it again. The list is held in two forms: the market's
 * own records, which place_order checks against, and the unified table, which find_symbol_info
 * reads. A change in Zoomex's list reaches callers only through a newly created client.
 */
#include "ri_vevizidav/zoomex/linear/rest/client.h"

#include "ri_vevizidav/zoomex/rest/order_body.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::zoomex::linear::rest {

Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto opened = co_await zoomex::rest::open_linear_market(std::move(api_key), std::move(api_secret), environment,
                                                            std::move(client_id), recv_window, std::move(cache),
                                                            std::move(settings));
    // One check covers both the connection and the list, so no client exists without its symbols.
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    Client client(std::move(opened->connection), std::move(opened->client_id),
                  std::move(opened->instruments.information), std::move(opened->instruments.unified));
    co_return std::move(client);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    // Answers from memory, hence a plain Result with nothing to await; the extra parameters are
    // ignored.
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol, exchange());
}

Task<zq_core::domain::UnifiedOrder<models::linear::CreateOrderResult>> Client::place_order(
    zq_core::domain::OrderRequest request) const {
    std::string description = zoomex::rest::placement_description(request);
    auto body = zoomex::rest::linear_order_body(request, symbol_info_);
    // A request that fails the check returns here, before send_order, so nothing is sent.
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::optional<platform::json::Value> payload(platform::json::Value(std::move(*body)));
    QueryParams no_params;
    co_return co_await zoomex::rest::send_order<models::linear::CreateOrderResult>(
        connection_, std::move(no_params), std::move(payload), std::move(description));
}

}  // namespace ri_vevizidav::zoomex::linear::rest
