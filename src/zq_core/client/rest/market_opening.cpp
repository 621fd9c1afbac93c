/*
 * Settles a connection's base URL, client id and cache key from values already looked up,
 * returning the first failure met, so that open_connection builds its REST client only from a
 * complete plan.
 */
#include "zq_core/client/rest/market_opening.h"

#include "platform/net/http/endpoint_overrides.h"

namespace zq_core::client::rest::detail {

std::expected<ConnectionPlan, domain::GeneralError> plan_connection(
    const HostLookup& host, std::expected<std::string, domain::GeneralError> cache_key,
    const domain::SharedCache& cache, std::optional<std::string> client_id, std::string default_id,
    std::optional<std::string> rest_host) {
    if (auto overrides = platform::net::http::check_endpoint_overrides(); !overrides) {
        return std::unexpected(domain::GeneralError(std::move(overrides.error())));
    }
    if (!host) return std::unexpected(host.error());
    if (!cache_key) return std::unexpected(std::move(cache_key.error()));
    if (!cache) return std::unexpected(domain::GeneralError("No cache given for the symbol info"));
    // Only presence is tested: a given but empty `rest_host` or `client_id` still wins over the
    // table's host or the default.
    return ConnectionPlan{rest_host ? std::move(*rest_host) : std::string(*host),
                          client_id ? std::move(*client_id) : std::move(default_id), std::move(*cache_key)};
}

}  // namespace zq_core::client::rest::detail
