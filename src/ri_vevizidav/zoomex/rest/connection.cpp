/*
 * Opens a market's connection and sends its requests. Opening turns the credentials into a headers
 * builder and a query signer; each request then builds its address with that signer and passes it
 * to the shared send.
 */
#include "ri_vevizidav/zoomex/rest/connection.h"

// Pairs with the header's extern template, which stops including files from instantiating the
// class themselves.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::zoomex::rest::RestClient>;

namespace ri_vevizidav::zoomex::rest {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    auto key = zq_core::utils::signing_key(api_secret);
    // Headers and signature must carry the same window: none gives 1500 to both, while an explicit
    // 0 stays 0.
    const std::uint64_t window = recv_window.value_or(default_recv_window);
    // Built before the signer, which moves `api_key` away.
    HeadersBuilderZoomex builder(market.api_type, api_key, window);
    QuerySigner signer{std::move(api_key), window, std::move(key)};
    // Moves the captured signer out, so it can serve one connection only.
    const auto make = [&market, &signer](zq_core::client::rest::MarketConnection<RestClient> connection) {
        return Connection(market, std::move(connection), std::move(signer));
    };
    return zq_core::client::rest::open_market_connection<Connection>(
        market, std::move(builder), environment, std::move(client_id), cache, std::move(settings), make);
}

Result<std::string> Connection::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url(), path, params, signer_, signing);
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                                       std::optional<platform::json::Value> body, std::string_view name,
                                       std::string description) const {
    // A failed address is not unwrapped here but handed to send as it is.
    auto address = url(path, params, signing);
    return send(method, std::move(address), std::move(body), name, std::move(description));
}

}  // namespace ri_vevizidav::zoomex::rest
