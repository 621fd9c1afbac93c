/*
 * Turns account settings into a signed connection without sending anything: checks come first,
 * then the id, host and cache key are settled, and last the credentials move into the headers
 * builder. The first failure ends it and is returned as the error.
 */
#include "ri_vevizidav/okx/client_setup.h"

#include "platform/net/http/endpoint_overrides.h"

namespace ri_vevizidav::okx {

Result<Connection> connect(const MarketSetup& market, const zq_core::domain::SharedCache& cache, AccountSetup account) {
    if (auto supported = check_environment(account.environment); !supported) {
        return std::unexpected(std::move(supported.error()));
    }
    if (auto overrides = platform::net::http::check_endpoint_overrides(); !overrides) {
        return std::unexpected(GeneralError(std::move(overrides.error())));
    }
    if (!cache) return std::unexpected(GeneralError("No cache given for the symbol info"));
    std::string id = account.client_id ? std::move(*account.client_id) : default_client_id(market.api_type);
    auto host = get_url(market.api_type, account.environment, EndpointKind::Rest);
    if (!host) return std::unexpected(std::move(host.error()));
    // A given host replaces only the address requests go to. The cache key below is still formed
    // from the environment's host, so such a client shares its instrument entry with clients on
    // the regular host.
    std::string base_url = account.settings.rest_host ? std::move(*account.settings.rest_host) : std::string(*host);
    auto key = symbol_info_cache_key(market.api_type, account.environment, EndpointKind::Rest, market.cache_suffix);
    if (!key) return std::unexpected(std::move(key.error()));
    // The handler is given id as an lvalue because the Connection below still needs it; id may be
    // moved only there.
    ExchangeErrorHandler handler(false, id, market.exchange);
    HeadersBuilderOkx builder(market.api_type, std::move(account.api_key), std::move(account.api_secret),
                              std::move(account.api_passphrase));
    return Connection{RestClient(std::move(handler), std::move(builder), std::move(account.settings.rest)),
                      std::move(base_url), std::move(id), std::move(*key)};
}

}  // namespace ri_vevizidav::okx
