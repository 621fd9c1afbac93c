#include "ri_vevizidav/gateio/rest/connection.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::gateio::RestClient>;

namespace ri_vevizidav::gateio {

Result<OpenedConnection> open_connection(const zq_core::client::rest::MarketEndpoint<ApiType>& endpoint,
                                         const zq_core::domain::SharedCache& cache, AccountSetup account) {
    HeadersBuilderGateIo builder(endpoint.api_type, std::move(account.api_key), std::move(account.api_secret),
                                 account.recv_window.value_or(HeadersBuilderGateIo::default_recv_window));
    // A client given a host sends every request there, the cross-margin account's included.
    std::optional<std::string> given_host = account.settings.rest_host;
    auto opened =
        zq_core::client::rest::open_connection<RestClient>(endpoint, account.environment, std::move(account.client_id),
                                                           cache, std::move(builder), std::move(account.settings));
    if (!opened) return std::unexpected(std::move(opened.error()));
    auto cross_margin_host = get_url(ApiType::Spot, account.environment, EndpointKind::Rest);
    if (!cross_margin_host) return std::unexpected(std::move(cross_margin_host.error()));
    std::string host = given_host ? std::move(*given_host) : std::string(*cross_margin_host);
    return OpenedConnection{Connection(std::move(host), std::move(opened->connection)), std::move(opened->client_id),
                            std::move(opened->cache_key)};
}

}  // namespace ri_vevizidav::gateio
