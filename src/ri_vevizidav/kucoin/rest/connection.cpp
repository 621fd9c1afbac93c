#include "ri_vevizidav/kucoin/rest/connection.h"

#include "platform/text/float.h"
#include "zq_core/client/rest/market_opening.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::kucoin::RestClient>;

namespace ri_vevizidav::kucoin {

using zq_core::client::rest::HeaderParams;
using zq_core::client::rest::HttpMethod;

Result<zq_core::client::rest::OpenedConnection<SignedConnection>> open_signed_connection(
    const zq_core::client::rest::MarketEndpoint<KucoinMarket>& endpoint, const zq_core::domain::SharedCache& cache,
    AccountSetup account) {
    HeadersBuilderKucoin builder(endpoint.api_type, std::move(account.api_key), std::move(account.api_secret),
                                 std::move(account.api_passphrase));
    zq_core::client::rest::MarketClientSettings settings = std::move(account.settings);
    auto opened = zq_core::client::rest::open_connection<RestClient>(
        endpoint, account.environment, std::move(account.client_id), cache, std::move(builder), std::move(settings));
    if (!opened) return std::unexpected(std::move(opened.error()));
    return zq_core::client::rest::OpenedConnection<SignedConnection>{
        SignedConnection(std::move(opened->connection)), std::move(opened->client_id), std::move(opened->cache_key)};
}

Task<RestResponse> SignedConnection::without_body(HttpMethod method, std::string_view path, const QueryParams* params,
                                                  std::string_view name, std::string description) const {
    auto uri = url(path, params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<platform::json::Value> no_payload;
    std::optional<HeaderParams> no_extra;
    co_return co_await send(method, std::move(address), std::move(no_payload), std::move(no_extra), name,
                            std::move(description));
}

Task<RestResponse> SignedConnection::get(std::string_view path, const QueryParams* params, std::string_view name,
                                         std::string description) const {
    return without_body(HttpMethod::Get, path, params, name, std::move(description));
}

Task<RestResponse> SignedConnection::del(std::string_view path, const QueryParams* params, std::string_view name,
                                         std::string description) const {
    return without_body(HttpMethod::Delete, path, params, name, std::move(description));
}

Task<RestResponse> SignedConnection::post(std::string_view path, platform::json::Value body, std::string_view name,
                                          std::string description) const {
    auto uri = url(path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<platform::json::Value> payload(std::move(body));
    std::optional<HeaderParams> no_extra;
    co_return co_await send(HttpMethod::Post, std::move(address), std::move(payload), std::move(no_extra), name,
                            std::move(description));
}

std::string float_text(double value) { return platform::text::float_display(value); }

}  // namespace ri_vevizidav::kucoin
