/*
 * Opens the inverse market's connection and runs its symbol lookups and placements. Both begin by
 * fetching the symbol list anew: a lookup turns it into unified records, a placement builds its
 * parameters from the raw ones. Calls share only the connection, and a step that fails ends its
 * call, so an order goes out only after its list was read and its parameters were built.
 */
#include "ri_vevizidav/zoomex/inverse/rest/client.h"

#include "ri_vevizidav/zoomex/models/conversion.h"
#include "ri_vevizidav/zoomex/rest/order_body.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::zoomex::inverse::rest {

Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    if (api_key.empty()) api_key = missing_api_key;
    if (api_secret.empty()) api_secret = missing_api_secret;
    auto opened =
        zoomex::rest::open_connection(zoomex::rest::inverse_market, std::move(api_key), std::move(api_secret),
                                      environment, std::move(client_id), recv_window, cache, std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    // The two empty arguments take the places where the linear client passes its loaded symbol
    // list and unified table; nothing is kept here.
    Client client(std::move(opened->connection), std::move(opened->client_id), {}, {});
    co_return std::move(client);
}

Task<SymbolInfoMap> Client::find_symbol_info(std::optional<zq_core::domain::CurrencyPair> symbol,
                                             std::optional<ExtraParams>) const {
    auto list = co_await zoomex::rest::get_symbol_list<models::inverse::SymbolInfoResult>(connection_);
    if (!list) co_return std::unexpected(std::move(list.error()));
    // The whole list is converted before the symbol is picked, so one unreadable record fails the
    // lookup of any symbol.
    auto table = models::to_unified_symbol_info(*list);
    if (!table) co_return std::unexpected(std::move(table.error()));
    co_return zq_core::client::rest::listed_symbol(*table, symbol, exchange());
}

Task<zq_core::domain::UnifiedOrder<models::inverse::CreateOrderResult>> Client::place_order(
    zq_core::domain::OrderRequest request) const {
    std::string description = zoomex::rest::placement_description(request);
    // The order is checked against the list as it stands: one that cannot be read sends nothing.
    auto list = co_await zoomex::rest::get_symbol_list<models::inverse::SymbolInfoResult>(connection_);
    if (!list) {
        // Rewrapped instead of passed on as in find_symbol_info: the caller must learn that no
        // order went out, and only the message of the list's error is kept.
        co_return std::unexpected(zq_core::domain::refused_before_sending(
            "The order was not sent: the symbol list it is checked against could not be read: " +
            list.error().message()));
    }
    auto params = zoomex::rest::inverse_order_params(request, *list);
    if (!params) co_return std::unexpected(std::move(params.error()));
    std::optional<platform::json::Value> no_body;
    co_return co_await zoomex::rest::send_order<models::inverse::CreateOrderResult>(
        connection_, std::move(*params), std::move(no_body), std::move(description));
}

}  // namespace ri_vevizidav::zoomex::inverse::rest
