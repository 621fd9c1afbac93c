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

Task<RestResponse> Connection::send(HttpMethod method, Result<std::string> address, std::string_view name,
                                    std::string description) const {
    return MarketConnection::send(method, std::move(address), std::nullopt, name, std::move(description));
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                                       std::string_view name, std::string description) const {
    auto address = url(path, params, signing);
    return send(method, std::move(address), name, std::move(description));
}

}  // namespace ri_vevizidav::binance
