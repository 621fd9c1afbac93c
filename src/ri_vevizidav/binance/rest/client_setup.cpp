/*
 * Turns the account settings into the parts a market client is built from, without sending a
 * request. The signing key is made first, then the host, cache key and cache are checked, and only
 * then is the REST client assembled.
 */
#include "ri_vevizidav/binance/rest/client_setup.h"

#include <openssl/crypto.h>

namespace ri_vevizidav::binance {

using zq_core::domain::GeneralError;

std::expected<ClientSetup, GeneralError> client_setup(
    ApiType api_type, zq_core::domain::Exchange exchange, std::string api_key, std::string api_secret,
    zq_core::domain::Environment environment, std::optional<std::string> client_id,
    std::optional<std::uint64_t> recv_window, const zq_core::domain::SharedCache& cache,
    zq_core::client::rest::ExchangeClientSettings rest, const std::optional<std::string>& rest_host,
    std::string_view cache_suffix) {
    std::string id = client_id ? std::move(*client_id) : default_client_id(api_type);
    const std::uint64_t window = recv_window.value_or(HeadersBuilderBinance::default_recv_window);
    zq_core::utils::HmacSha256Key rkey(api_secret);
    // Wiped before the checks below, so that their early returns leave no plain secret in this
    // copy. The key must already be made, as it is derived from these bytes.
    OPENSSL_cleanse(api_secret.data(), api_secret.size());

    // Looked up even when rest_host replaces it, so an environment without a host is still
    // refused.
    auto host = get_url(api_type, environment, EndpointKind::Rest);
    if (!host) return std::unexpected(std::move(host.error()));
    auto key = symbol_info_cache_key(api_type, environment, EndpointKind::Rest, cache_suffix);
    if (!key) return std::unexpected(std::move(key.error()));
    if (!cache) return std::unexpected(GeneralError("No cache given for the symbol info"));

    ExchangeErrorHandler handler(false, id, exchange);
    HeadersBuilderBinance builder(api_type, std::move(api_key), window);
    RestClient rest_client(std::move(handler), std::move(builder), std::move(rest));
    return ClientSetup{std::move(rest_client), rest_host ? *rest_host : std::string(*host), std::move(id),
                       std::move(rkey), std::move(*key)};
}

}  // namespace ri_vevizidav::binance
