/*
 * Opens a market's signed connection and sends its GET and POST requests. The environment given at
 * opening is stored in the connection, and both methods turn it into the parameters sent beside
 * each request, so callers never pass it themselves.
 */
#include "ri_vevizidav/okx/rest/connection.h"

#include "zq_core/client/rest/market_opening.h"

// Pairs with the extern template declaration in the header, which stops other sources from
// instantiating the class; without this line their uses would not link.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::okx::RestClient>;

namespace ri_vevizidav::okx {

using zq_core::client::rest::HttpMethod;

Task<RestResponse> Connection::get(std::string address, std::string_view name, std::string description) const {
    return send(HttpMethod::Get, std::move(address), std::nullopt, name, std::move(description),
                environment_params(environment_));
}

Task<RestResponse> Connection::post(std::string address, platform::json::Value body, std::string_view name,
                                    std::string description) const {
    return send(HttpMethod::Post, std::move(address), std::move(body), name, std::move(description),
                environment_params(environment_));
}

Result<OpenedConnection> open_connection(const MarketSetup& market, const zq_core::domain::SharedCache& cache,
                                         AccountSetup account) {
    if (auto supported = check_environment(account.environment); !supported) {
        return std::unexpected(std::move(supported.error()));
    }
    // Moves the three credentials out of the account; only its other members may be read from here
    // on.
    HeadersBuilderOkx builder(market.api_type, std::move(account.api_key), std::move(account.api_secret),
                              std::move(account.api_passphrase));
    // Captures the environment by value, so the callable doesn't refer back to the account.
    const auto make = [environment = account.environment](zq_core::client::rest::MarketConnection<RestClient> opened) {
        return Connection(environment, std::move(opened));
    };
    return zq_core::client::rest::open_market_connection<Connection>(market, std::move(builder), account.environment,
                                                                     std::move(account.client_id), cache,
                                                                     std::move(account.settings), make);
}

}  // namespace ri_vevizidav::okx
