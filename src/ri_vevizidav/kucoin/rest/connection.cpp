#include "ri_vevizidav/kucoin/rest/connection.h"

#include "platform/text/float.h"
#include "zq_core/client/rest/market_opening.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::kucoin::RestClient>;

namespace ri_vevizidav::kucoin {

using zq_core::client::rest::HeaderParams;
using zq_core::client::rest::HttpMethod;

HeadersBuilderKucoin account_signer(KucoinMarket api_type, AccountSetup& account) {
    return HeadersBuilderKucoin(api_type, std::move(account.api_key), std::move(account.api_secret),
                                std::move(account.api_passphrase));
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
