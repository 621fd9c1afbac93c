#include "ri_vevizidav/binance/rest/connection.h"

#include <openssl/crypto.h>

template class zq_core::client::rest::MarketConnection<ri_vevizidav::binance::RestClient>;

namespace ri_vevizidav::binance {

namespace detail {

zq_core::utils::HmacSha256Key signing_key(std::string& api_secret) {
    zq_core::utils::HmacSha256Key rkey(api_secret);
    OPENSSL_cleanse(api_secret.data(), api_secret.size());
    return rkey;
}

}  // namespace detail

Result<std::string> Connection::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url(), path, params, rkey_, signing);
}

Task<RestResponse> Connection::send(HttpMethod method, std::string url, std::string_view name,
                                    std::string description) const {
    std::optional<platform::json::Value> no_payload;
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    co_return co_await MarketConnection::send(method, std::move(url), std::move(no_payload), std::move(no_extra), name,
                                              std::move(description));
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                                       std::string_view name, std::string description) const {
    auto uri = url(path, params, signing);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    co_return co_await send(method, std::move(address), name, std::move(description));
}

}  // namespace ri_vevizidav::binance
