#include "ri_vevizidav/zoomex/rest/connection.h"

#include <openssl/crypto.h>

template class zq_core::client::rest::MarketConnection<ri_vevizidav::zoomex::rest::RestClient>;

namespace ri_vevizidav::zoomex::rest {

namespace {

// The key suffix of the linear instrument list in the shared cache.
constexpr std::string_view symbol_info_cache_suffix = "symbol_info";

}  // namespace

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    zq_core::utils::HmacSha256Key key(api_secret);
    OPENSSL_cleanse(api_secret.data(), api_secret.size());
    const std::uint64_t window = recv_window.value_or(default_recv_window);
    const zq_core::client::rest::MarketEndpoint<ApiType> endpoint{
        market.api_type, market.exchange, symbol_info_cache_suffix, {.target = market.log_target}};
    HeadersBuilderZoomex builder(market.api_type, api_key, window);
    auto opened = zq_core::client::rest::open_connection<RestClient>(endpoint, environment, std::move(client_id), cache,
                                                                     std::move(builder), std::move(settings));
    if (!opened) return std::unexpected(std::move(opened.error()));
    QuerySigner signer{std::move(api_key), window, std::move(key)};
    return OpenedConnection{Connection(market, std::move(opened->connection), std::move(signer)),
                            std::move(opened->client_id), std::move(opened->cache_key)};
}

Result<std::string> Connection::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url(), path, params, signer_, signing);
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                                       std::optional<platform::json::Value> body, std::string_view name,
                                       std::string description) const {
    auto uri = url(path, params, signing);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    co_return co_await send(method, std::move(address), std::move(body), std::move(no_extra), name,
                            std::move(description));
}

}  // namespace ri_vevizidav::zoomex::rest
